// What the web front end calls on the page: the page, or a test, sets these handlers on
// its module; a handler not set is not called.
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
  web_running: function (program, words, speed) {
    if (Module['onRunning']) Module['onRunning'](UTF8ToString(program), UTF8ToString(words), UTF8ToString(speed));
  },
  web_key_wait: function (waitNumber) {
    if (Module['onKeyWait']) Module['onKeyWait'](waitNumber);
  },
});
