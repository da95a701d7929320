// What the web host calls on the page: the page sets these handlers on its module.
mergeInto(LibraryManager.library, {
  web_frame_ready: function () {
    if (Module['onFrameReady']) Module['onFrameReady']();
  },
  web_pointer_shown: function (shown) {
    if (Module['onPointerShown']) Module['onPointerShown'](shown !== 0);
  },
  web_set_aspect: function (square) {
    if (Module['onAspect']) Module['onAspect'](square !== 0);
  },
});
