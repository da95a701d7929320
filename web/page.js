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

  let run = null;          // the current run: {module, program, ended, exitStatus}
  let squarePixels = false;
  let uploads = 0;         // frames put on the canvas
  let firstFrameMs = null; // when the first one was, from the page's start
  let messages = [];       // what the program's host said on standard error
  let screenshots = 0;
  const shiftHeld = { ShiftLeft: false, ShiftRight: false };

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
    const thisRun = { module: null, program, ended: false, exitStatus: null, framePending: false, soundTimer: null };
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
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const roomWidth = Math.floor(screenBox.clientWidth * ratio);
    const roomHeight = Math.floor(screenBox.clientHeight * ratio);
    const shapeWidth = squarePixels ? picture.width : 4;
    const shapeHeight = squarePixels ? picture.height : 3;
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

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else screenBox.requestFullscreen().catch(() => {});
  }

  // --- input

  function modifierBits(event) {
    const left = shiftHeld.ShiftLeft || (event.shiftKey && !shiftHeld.ShiftRight);
    return (left ? 1 : 0) | (shiftHeld.ShiftRight ? 2 : 0) | (event.ctrlKey ? 4 : 0) | (event.altKey ? 8 : 0) |
           (event.getModifierState('CapsLock') ? 16 : 0) | (event.getModifierState('NumLock') ? 32 : 0) |
           (event.getModifierState('ScrollLock') ? 64 : 0);
  }

  function forThePc(event) {
    return run && run.module && !run.ended && event.target.tagName !== 'SELECT';
  }

  // The key's code where web_key_down and web_key_up read it. Not through ccall: that
  // would take the sleeping program's call for its own.
  function passCode(module, code) {
    module.stringToUTF8(code, module._web_key_code(), 32);
  }

  // The browser lets the page's sound start only from a user's gesture.
  window.addEventListener('pointerdown', startAudio);
  window.addEventListener('keydown', startAudio);

  window.addEventListener('keydown', event => {
    if (event.code in shiftHeld) shiftHeld[event.code] = true;
    if (!forThePc(event)) return;
    passCode(run.module, event.code);
    const result = run.module._web_key_down(modifierBits(event), event.repeat ? 1 : 0);
    if (result === KEY_NOT_FOR_THE_PC) return;
    event.preventDefault();
    if (result === KEY_TOGGLE_FULLSCREEN) toggleFullscreen();
    else if (result === KEY_SCREENSHOT) screenshot();
    showStatus();
  });

  window.addEventListener('keyup', event => {
    if (event.code in shiftHeld) shiftHeld[event.code] = false;
    if (!forThePc(event)) return;
    passCode(run.module, event.code);
    run.module._web_key_up(modifierBits(event));
  });

  // Keys held when the page loses the focus are let go: their key-up goes elsewhere.
  window.addEventListener('blur', () => {
    shiftHeld.ShiftLeft = shiftHeld.ShiftRight = false;
    if (!run || !run.module || run.ended) return;
    passCode(run.module, 'F12');
    run.module._web_key_up(0);
  });

  function pointer(event) {
    if (!run || !run.module || run.ended) return;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * picture.width / box.width);
    const y = Math.floor((event.clientY - box.top) * picture.height / box.height);
    run.module._web_mouse(Math.min(Math.max(x, 0), picture.width - 1), Math.min(Math.max(y, 0), picture.height - 1),
                          picture.width, picture.height, event.buttons & 7);
  }
  for (const type of ['mousemove', 'mousedown', 'mouseup']) canvas.addEventListener(type, pointer);
  canvas.addEventListener('contextmenu', event => event.preventDefault());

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
  programChoice.addEventListener('change', chooseFromControls);
  speedChoice.addEventListener('change', chooseFromControls);
  // The screen box changes with the window, fullscreen and the status line's height.
  new ResizeObserver(layout).observe(screenBox);

  // For tests: the machine's screen now (palette indices, and the DAC's 256 colours as
  // 6-bit red, green, blue), its time, its key waits, the pointer as it has it, the
  // keyboard's last code at port 60h, what the page has drawn, and its sound: the samples
  // taken and played, and the latest taken.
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
      paused: module._web_paused() !== 0,
      mouse: { x: module._web_mouse_x(), y: module._web_mouse_y(), buttons: module._web_mouse_buttons() },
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

  layout();
  start();
})();
