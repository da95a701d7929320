// The page: runs a program of the module (programs.js) on the emulated PC and shows it.
// The address holds the run's words, as on the command line:
//   ?program=demo&args=/b&keys=auto&speed=max   is   demo --keys=auto --speed=max -- /b
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const screenBox = document.getElementById('screen');
  const statusText = document.getElementById('status');
  const messageText = document.getElementById('messages');
  const programChoice = document.getElementById('program');
  const speedChoice = document.getElementById('speed');
  const pauseButton = document.getElementById('pause');
  const muteButton = document.getElementById('mute');
  const keyBar = document.getElementById('keys');
  const keyBarButton = document.getElementById('show-keys');
  const context = canvas.getContext('2d');
  // The frame at its own size (320x200, or 720x400 for text); the canvas enlarges it.
  const picture = document.createElement('canvas');
  picture.width = 320;
  picture.height = 200;
  const pictureContext = picture.getContext('2d');

  // What a key press did (web_front.cpp).
  const KEY_NOT_FOR_THE_PC = 0;
  const KEY_TOGGLE_FULLSCREEN = 2;
  const KEY_SCREENSHOT = 3;
  // The page's modifier bits (key_table.h: page_modifier).
  const MODIFIER = { LEFT_SHIFT: 1, RIGHT_SHIFT: 2, CTRL: 4, ALT: 8, CAPS_LOCK: 16, NUM_LOCK: 32, SCROLL_LOCK: 64 };
  // The key that a tap on the picture presses: every key wait of the programs takes it.
  const TAP_KEY = 'Space';

  let run = null;          // the current run: {module, program, ended, exitStatus}
  let squarePixels = false;
  let uploads = 0;         // frames put on the canvas
  let firstFrameMs = null; // when the first one was, from the page's start
  let messages = [];       // what the program's host said on standard error
  let screenshots = 0;
  const shiftHeld = { ShiftLeft: false, ShiftRight: false };
  let keyboardModifiers = 0;      // the modifier bits of the latest key, for the key bar's
  let pictureShape = '';          // the picture's shape as CSS has it (--picture-shape)
  let assumedPointerShown = null; // for tests: touches as with the pointer shown (true) or not

  // The sound: the run's samples (48 kHz, mono) taken from the module every few
  // milliseconds and played through the browser's audio, which starts at the first click
  // or key, as browsers require. Before that the samples are taken and let go.
  const SAMPLE_RATE = 48000;
  const SOUND_LEAD_S = 0.03;    // how far ahead of the audio clock a block starts anew
  const SOUND_AHEAD_S = 0.1;    // blocks beyond this lead are left out (a run ahead of real time)
  const RECENT_SAMPLES = 48000; // the latest samples taken, for tests
  let audio = null;             // {context, nextTime}
  const sound = { taken: 0, played: 0, recent: new Int16Array(0) };

  // --- the run's words: the module reads the address itself, under the command line's
  // rules, and says what it runs (onRunning) so that the controls show it.

  function showChoices(program, words, speed) {
    const choice = [program].concat(words ? [words] : []).join(' ');
    if ([...programChoice.options].some(o => o.value === choice)) programChoice.value = choice;
    if ([...speedChoice.options].some(o => o.value === speed)) speedChoice.value = speed;
  }

  // The choices into the address, for the next run and for sharing it.
  function chooseFromControls() {
    const params = new URLSearchParams(location.search);
    const [program, ...args] = programChoice.value.split(' ');
    params.set('program', program);
    if (args.length) params.set('args', args.join(' '));
    else params.delete('args');
    params.set('speed', speedChoice.value);
    history.replaceState(null, '', '?' + params.toString());
    start();
  }

  // --- running

  function startAudio() {
    if (audio) {
      if (audio.context.state === 'suspended') audio.context.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = { context: new Context({ sampleRate: SAMPLE_RATE }), nextTime: 0 };
  }

  function takeSound(r) {
    if (r !== run || !r.module) return;
    const module = r.module;
    const count = module._web_sound_count();
    if (!count) return;
    const at = module._web_sound_samples();
    const samples = new Int16Array(module.HEAPU8.buffer.slice(at, at + 2 * count));
    module._web_sound_taken();
    sound.taken += count;
    const recent = new Int16Array(sound.recent.length + count);
    recent.set(sound.recent);
    recent.set(samples, sound.recent.length);
    sound.recent = recent.slice(Math.max(0, recent.length - RECENT_SAMPLES));
    if (!audio || audio.context.state !== 'running') return;
    const now = audio.context.currentTime;
    if (audio.nextTime < now) audio.nextTime = now + SOUND_LEAD_S;
    if (audio.nextTime - now > SOUND_AHEAD_S) return;
    const buffer = audio.context.createBuffer(1, count, SAMPLE_RATE);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < count; i++) channel[i] = samples[i] / 32768;
    const source = audio.context.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.context.destination);
    source.start(audio.nextTime);
    audio.nextTime += count / SAMPLE_RATE;
    sound.played += count;
  }

  function stopRun() {
    if (run && run.soundTimer) clearInterval(run.soundTimer);
    if (run && run.module && !run.ended) run.module._web_stop();
    run = null;
  }

  async function start() {
    stopRun();
    messages = [];
    const program = new URLSearchParams(location.search).getAll('program').pop() || 'demo';
    const thisRun = { module: null, program, ended: false, exitStatus: null, framePending: false, soundTimer: null,
                      waitBeganNs: 0 };
    run = thisRun;
    sound.taken = 0;
    sound.played = 0;
    sound.recent = new Int16Array(0);
    showStatus();
    const module = await createLumarc({
      print: line => console.log(line),
      printErr: line => {
        console.warn(line);
        if (run === thisRun) {
          messages.push(line);
          showStatus();
        }
      },
      onFrameReady: () => requestFrame(thisRun),
      onPointerShown: shown => {
        if (run === thisRun) canvas.style.cursor = shown ? 'default' : 'none';
      },
      onAspect: square => {
        squarePixels = square;
        layout();
      },
      onRunning: (program, words, speed) => {
        if (run === thisRun) showChoices(program, words, speed);
      },
      onKeyWait: () => {
        thisRun.waitBeganNs = thisRun.module._web_time_ns();
      },
    });
    if (run !== thisRun) return;
    thisRun.module = module;
    thisRun.soundTimer = setInterval(() => takeSound(thisRun), 10);
    canvas.style.cursor = 'none';
    canvas.focus();
    const status = await module.ccall('web_run', 'number', ['string'], [location.search], { async: true });
    thisRun.ended = true;
    thisRun.exitStatus = status;
    takeSound(thisRun);
    clearInterval(thisRun.soundTimer);
    if (run !== thisRun) return;
    canvas.style.cursor = 'default';
    showStatus();
  }

  function showStatus() {
    let text = '';
    if (run && run.ended) text = run.program + ' ended with exit status ' + run.exitStatus;
    else if (run && run.module && run.module._web_paused()) text = run.program + ': paused';
    statusText.textContent = text;
    messageText.textContent = messages.join('\n');
    statusText.classList.toggle('ended', !!(run && run.ended));
    pauseButton.textContent = run && run.module && run.module._web_paused() ? 'Resume' : 'Pause';
    muteButton.textContent = run && run.module && run.module._web_muted() ? 'Unmute' : 'Mute';
  }

  // --- the picture

  function requestFrame(r) {
    if (r !== run || r.framePending) return;
    r.framePending = true;
    requestAnimationFrame(() => {
      r.framePending = false;
      if (r === run) drawFrame(r.module);
    });
  }

  function drawFrame(module) {
    const pointer = module._web_take_frame();
    const width = module._web_frame_width();
    const height = module._web_frame_height();
    if (!pointer || !width || !height) return;
    const pixels = new Uint8ClampedArray(module.HEAPU8.buffer, pointer, width * height * 4);
    if (picture.width !== width || picture.height !== height) {
      picture.width = width;
      picture.height = height;
      layout();
    }
    pictureContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    paint();
    uploads++;
    if (firstFrameMs === null) firstFrameMs = performance.now();
  }

  function paint() {
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  }

  // The largest picture of its shape (4:3 as a VGA monitor showed it, or square pixels)
  // that the screen box holds, centred. The frame is enlarged by whole multiples to the
  // smallest size at least as large, sharp; the browser smooths only the last fraction.
  // On a phone the screen box takes the picture's shape itself (index.html).
  function layout() {
    const shapeWidth = squarePixels ? picture.width : 4;
    const shapeHeight = squarePixels ? picture.height : 3;
    // Set only when the shape changes: layout also runs in the resize observer's callback,
    // where resizing the box each time would be a loop that the browser reports.
    const shape = shapeWidth + ' / ' + shapeHeight;
    if (shape !== pictureShape) {
      pictureShape = shape;
      screenBox.style.setProperty('--picture-shape', shape);
    }
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor(screenBox.clientWidth * ratio);
    const roomHeight = Math.floor(screenBox.clientHeight * ratio);
    let width = roomWidth;
    let height = Math.floor(roomWidth * shapeHeight / shapeWidth);
    if (height > roomHeight) {
      height = roomHeight;
      width = Math.floor(roomHeight * shapeWidth / shapeHeight);
    }
    width = Math.max(width, 1);
    height = Math.max(height, 1);
    const timesX = Math.max(1, Math.ceil(width / picture.width));
    const timesY = Math.max(1, Math.ceil(height / picture.height));
    canvas.width = picture.width * timesX;
    canvas.height = picture.height * timesY;
    canvas.classList.toggle('exact', canvas.width === width && canvas.height === height);
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    canvas.style.left = (roomWidth - width) / 2 / ratio + 'px';
    canvas.style.top = (roomHeight - height) / 2 / ratio + 'px';
    paint();
  }

  function screenshot() {
    picture.toBlob(blob => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = (run ? run.program : 'screen') + '-' + String(++screenshots).padStart(4, '0') + '.png';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  // The whole page goes fullscreen, so that the key bar stays; the controls hide there. A
  // phone is asked to turn to landscape, where the picture is largest; a browser that
  // cannot (a desktop, no support) refuses, and the page stays as it is.
  function toggleFullscreen() {
    const page = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (page.requestFullscreen) {
      page.requestFullscreen()
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }
  }

  // --- input

  function modifierBits(event) {
    const left = shiftHeld.ShiftLeft || (event.shiftKey && !shiftHeld.ShiftRight);
    return (left ? MODIFIER.LEFT_SHIFT : 0) | (shiftHeld.ShiftRight ? MODIFIER.RIGHT_SHIFT : 0) |
           (event.ctrlKey ? MODIFIER.CTRL : 0) | (event.altKey ? MODIFIER.ALT : 0) |
           (event.getModifierState('CapsLock') ? MODIFIER.CAPS_LOCK : 0) |
           (event.getModifierState('NumLock') ? MODIFIER.NUM_LOCK : 0) |
           (event.getModifierState('ScrollLock') ? MODIFIER.SCROLL_LOCK : 0);
  }

  function running() {
    return run && run.module && !run.ended;
  }

  function forThePc(event) {
    return running() && event.target.tagName !== 'SELECT';
  }

  // The key's code where web_key_down and web_key_up read it. Not through ccall: that
  // would take the sleeping program's call for its own.
  function passCode(module, code) {
    module.stringToUTF8(code, module._web_key_code(), 32);
  }

  // A key (its KeyboardEvent.code) goes down or repeats, from the keyboard, the key bar or
  // the picture; false for a key that is not the PC's, which the browser keeps.
  function keyDown(code, modifiers, repeat) {
    if (!repeat) stopRepeating();
    passCode(run.module, code);
    const result = run.module._web_key_down(modifiers, repeat ? 1 : 0);
    if (result === KEY_NOT_FOR_THE_PC) return false;
    if (result === KEY_TOGGLE_FULLSCREEN) toggleFullscreen();
    else if (result === KEY_SCREENSHOT) screenshot();
    showStatus();
    return true;
  }

  function keyUp(code, modifiers) {
    passCode(run.module, code);
    run.module._web_key_up(modifiers);
  }

  // The browser lets the page's sound start only from a user's gesture: a key, a mouse
  // button going down, a finger lifting (a touch that begins is no gesture yet).
  window.addEventListener('keydown', startAudio);
  window.addEventListener('pointerdown', event => {
    if (event.pointerType !== 'touch') startAudio();
  });
  window.addEventListener('pointerup', event => {
    if (event.pointerType === 'touch') startAudio();
  });

  window.addEventListener('keydown', event => {
    if (event.code in shiftHeld) shiftHeld[event.code] = true;
    keyboardModifiers = modifierBits(event);
    if (forThePc(event) && keyDown(event.code, keyboardModifiers, event.repeat)) event.preventDefault();
  });

  window.addEventListener('keyup', event => {
    if (event.code in shiftHeld) shiftHeld[event.code] = false;
    keyboardModifiers = modifierBits(event);
    if (forThePc(event)) keyUp(event.code, keyboardModifiers);
  });

  // Keys held when the page loses the focus are let go: their key-up goes elsewhere.
  window.addEventListener('blur', () => {
    shiftHeld.ShiftLeft = shiftHeld.ShiftRight = false;
    keyboardModifiers = 0;
    if (!running()) return;
    passCode(run.module, 'F12');
    run.module._web_key_up(0);
  });

  // The pointer at the event's place over the picture, in the picture's pixels, with
  // `buttons` held (left 1, right 2, middle 4).
  function pointer(event, buttons) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * picture.width / box.width);
    const y = Math.floor((event.clientY - box.top) * picture.height / box.height);
    run.module._web_mouse(Math.min(Math.max(x, 0), picture.width - 1), Math.min(Math.max(y, 0), picture.height - 1),
                          picture.width, picture.height, buttons);
  }

  // A finger on the picture is the mouse while the program shows the pointer: the pointer
  // follows it, the left button held for as long as it touches. Otherwise it presses the
  // tap key, held for as long as it touches, without repeats. Only the first finger counts.
  let pictureTouch = null;  // {pointerId, run, asMouse}

  function pointerShownForTouch() {
    return assumedPointerShown !== null ? assumedPointerShown : run.module._web_mouse_pointer_shown() !== 0;
  }

  function picturePointer(event) {
    if (event.pointerType !== 'touch') {
      if (running()) pointer(event, event.buttons & 7);
      return;
    }
    // No mouse events after the touch's: only the pointer events above are the mouse.
    event.preventDefault();
    if (event.type === 'pointerdown') {
      if (pictureTouch || !event.isPrimary || !running()) return;
      pictureTouch = { pointerId: event.pointerId, run, asMouse: pointerShownForTouch() };
      if (pictureTouch.asMouse) pointer(event, 1);
      else keyDown(TAP_KEY, keyboardModifiers, false);
      return;
    }
    if (!pictureTouch || event.pointerId !== pictureTouch.pointerId) return;
    const lifted = event.type !== 'pointermove';
    if (pictureTouch.run === run && running()) {
      if (pictureTouch.asMouse) pointer(event, lifted ? 0 : 1);
      else if (lifted) keyUp(TAP_KEY, keyboardModifiers);
    }
    if (lifted) pictureTouch = null;
  }
  for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel'])
    canvas.addEventListener(type, picturePointer);
  canvas.addEventListener('contextmenu', event => event.preventDefault());

  // --- the key bar: keys for a screen without a keyboard. Each is held for as long as a
  // finger (or a mouse button) is on it: its make code and word when it goes down, its
  // break code when it lifts, and repeats in between, for the last key to go down only, as
  // on the PC's keyboard. Ctrl+Break holds Ctrl with Pause, as the keyboard's does.

  const heldBarKeys = new Map();  // pointerId -> {button, code, modifiers, run}
  let repeating = null;           // {key, timer}

  // As the PC's keyboard repeats after a reset, and a held key of a key script: the
  // module gives the delay and the period.
  function startRepeating(key) {
    const repeat = () => {
      if (key.run === run && running()) keyDown(key.code, key.modifiers, true);
      else stopRepeating();
    };
    const periodMs = run.module._web_typematic_period_ns() / 1e6;
    repeating = { key, timer: setTimeout(() => {
      repeating.timer = setInterval(repeat, periodMs);
      repeat();
    }, run.module._web_typematic_delay_ns() / 1e6) };
  }

  function stopRepeating() {
    if (repeating) clearTimeout(repeating.timer);  // timeouts and intervals share their ids
    repeating = null;
  }

  function barKeyDown(event) {
    const button = event.target.closest('button[data-code]');
    if (!button) return;
    event.preventDefault();  // no focus, no mouse events
    if (!running() || heldBarKeys.has(event.pointerId)) return;
    button.setPointerCapture(event.pointerId);
    const key = { button, code: button.dataset.code, run,
                  modifiers: keyboardModifiers | ('ctrl' in button.dataset ? MODIFIER.CTRL : 0) };
    heldBarKeys.set(event.pointerId, key);
    button.classList.add('held');
    keyDown(key.code, key.modifiers, false);
    startRepeating(key);
  }

  function barKeyUp(event) {
    const key = heldBarKeys.get(event.pointerId);
    if (!key) return;
    heldBarKeys.delete(event.pointerId);
    key.button.classList.remove('held');
    if (repeating && repeating.key === key) stopRepeating();
    // The bar's own Ctrl lifts with its key.
    if (key.run === run && running()) keyUp(key.code, keyboardModifiers);
  }

  keyBar.addEventListener('pointerdown', barKeyDown);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) keyBar.addEventListener(type, barKeyUp);
  keyBar.addEventListener('contextmenu', event => event.preventDefault());

  // Shown on a touch screen, or from the first touch; the user's choice wins from then on.
  let keyBarChosen = false;
  let touched = false;
  function showKeyBar(shown) {
    keyBar.hidden = !shown;
    keyBarButton.textContent = shown ? 'Hide keys' : 'Show keys';
    keyBarButton.setAttribute('aria-pressed', String(shown));
  }
  showKeyBar(window.matchMedia('(pointer: coarse)').matches);
  window.addEventListener('pointerdown', event => {
    if (event.pointerType !== 'touch' || touched) return;
    touched = true;
    if (!keyBarChosen && event.target !== keyBarButton) showKeyBar(true);
  });

  // --- the controls

  function button(id, action) {
    document.getElementById(id).addEventListener('click', event => {
      action();
      event.currentTarget.blur();
      canvas.focus();
    });
  }
  button('restart', start);
  button('pause', () => {
    if (!run || !run.module || run.ended) return;
    run.module._web_set_paused(run.module._web_paused() ? 0 : 1);
    showStatus();
  });
  button('mute', () => {
    if (!run || !run.module || run.ended) return;
    run.module._web_set_muted(run.module._web_muted() ? 0 : 1);
    showStatus();
  });
  button('screenshot', screenshot);
  button('fullscreen', toggleFullscreen);
  button('show-keys', () => {
    keyBarChosen = true;
    showKeyBar(keyBar.hidden);
  });
  programChoice.addEventListener('change', chooseFromControls);
  speedChoice.addEventListener('change', chooseFromControls);
  // The screen box changes with the window, fullscreen and the status line's height.
  new ResizeObserver(layout).observe(screenBox);

  // For tests: the machine's screen now (palette indices, and the DAC's 256 colours as
  // 6-bit red, green, blue), its time, its key waits and when the latest began, the
  // pointer as it has it, the keyboard's last code at port 60h, what the page has drawn,
  // and its sound: the samples taken and played, and the latest taken.
  window.lumarcState = function () {
    if (!run || !run.module) return null;
    const module = run.module;
    const pixelsAt = module._web_scan_now();
    const width = module._web_scan_width();
    const height = module._web_scan_height();
    const paletteAt = module._web_scan_palette();
    return {
      program: run.program,
      width,
      height,
      pixels: module.HEAPU8.slice(pixelsAt, pixelsAt + width * height),
      palette: module.HEAPU8.slice(paletteAt, paletteAt + 768),
      timeNs: module._web_time_ns(),
      keyWaits: module._web_key_waits(),
      waiting: module._web_waiting() !== 0,
      waitBeganNs: run.waitBeganNs,
      paused: module._web_paused() !== 0,
      mouse: { x: module._web_mouse_x(), y: module._web_mouse_y(), buttons: module._web_mouse_buttons() },
      pointerShown: module._web_mouse_pointer_shown() !== 0,
      lastScanCode: module._web_last_scan_code(),
      ended: run.ended,
      exitStatus: run.exitStatus,
      messages: messages.slice(),
      uploads,
      firstFrameMs,
      sound: {
        taken: sound.taken,
        played: sound.played,
        muted: !run.ended && module._web_muted() !== 0,
        audio: audio ? audio.context.state : 'none',
        recent: Array.from(sound.recent),
      },
    };
  };

  // For tests: the page's programs never show the mouse pointer, so that touches are
  // always keys. This takes touches as with the pointer shown (true) or hidden (false),
  // or as the program has it again (null).
  window.lumarcAssumePointerShown = function (shown) {
    assumedPointerShown = shown;
  };

  layout();
  start();
})();
