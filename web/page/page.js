// The page around the programs: starts one run of the module per program
// start, hands it the canvas and the keys, and shows how it ended.
//
// The page has two parts: the explorer (explorer/main.js), which it opens on
// unless the address names a program with ?program=NAME, and the programs.
//
// For automation, window.periodDiagrams tells what the page is doing:
//   program   the name of the program of the current run (null in the explorer)
//   state     "running", "waiting" (for a key, after a complete sweep) or "ended"
//             (null in the explorer)
//   exitCode  the exit code once ended, otherwise null
//   console   the console text the program wrote (empty for a normal end)
//   explorer  the explorer's own state (see explorer/shared.js; null in the programs)
//   build     the build of the programs' module the browser runs: "simd128" or "portable"
//   sweepMs   milliseconds from the run's opening of the screen to its
//             complete sweep (it then waits for a key), otherwise null
"use strict";

(() => {
  const screenWidth = 640;
  const screenHeight = 480;
  // Keys gathered while the program is busy; it takes them at its next poll,
  // and its own keyboard buffer holds fewer than this.
  const maxQueuedKeys = 64;

  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const chooser = document.getElementById("program");
  const restartButton = document.getElementById("restart");
  const fullscreenButton = document.getElementById("fullscreen");
  const pressKeyButton = document.getElementById("press-key");
  const statusLine = document.getElementById("status");
  const consoleArea = document.getElementById("console");
  const context = canvas.getContext("2d", { alpha: false });

  const requested = new URLSearchParams(window.location.search).get("program");
  // ?kernel=NAME runs the sweep in that kernel (scalar: row by row); by
  // default the best of the build's (wasm_f64x2 in the SIMD128 build).
  const kernel = new URLSearchParams(window.location.search).get("kernel");
  const state = { program: null, state: requested === null ? null : "running", exitCode: null, console: "",
                  explorer: null, build: chooseModuleBuild.chosen, sweepMs: null };
  // The programs' module, compiled once for all its runs.
  const compiled = compilePackedWasm(pageModule.wasm);
  window.periodDiagrams = state;
  document.body.className = requested === null ? "explorer" : "programs";
  document.getElementById(requested === null ? "to-explorer" : "to-programs").setAttribute("aria-current", "page");
  if (requested === null)
    return;
  // The programs' controls share the row of the page's title, so that the
  // screen has all the height there is.
  const top = document.getElementById("top");
  document.querySelector("#programs-part > header").prepend(...top.children);
  top.remove();

  // A run ends by throwing "unwind" out of the module (web/console.cpp).
  // Where that happens after the page's turn, in the module's resumed run,
  // it comes back as a promise nobody waits for: it is the end, no fault.
  window.addEventListener("unhandledrejection", (event) => {
    if (event.reason === "unwind")
      event.preventDefault();
  });

  /*------------------------------------------------------------------------
  | Handing the thread back to the page: a message to ourselves is a task
  | of its own, so the page draws and takes its events before it runs, and
  | unlike a timer it is not held back by a minimum delay.
  *------------------------------------------------------------------------*/
  const turns = new MessageChannel();
  const waitingTurns = [];
  turns.port1.onmessage = () => waitingTurns.shift()();
  function nextTurn() {
    return new Promise((resolve) => {
      waitingTurns.push(resolve);
      turns.port2.postMessage(null);
    });
  }

  /*------------------------------------------------------------------------
  | One run: one fresh instance of the module. Starting another abandons
  | it where it sleeps; it is never woken again and goes with its memory.
  *------------------------------------------------------------------------*/
  let current = null;

  function showStatus() {
    const name = state.program;
    switch (state.state) {
    case "running":
      statusLine.textContent = `${name} is drawing; a key stops it after the current row.`;
      break;
    case "waiting":
      statusLine.textContent = `${name} is complete and waits for a key.`;
      break;
    case "ended":
      statusLine.textContent = state.exitCode === null
        ? `${name} stopped: the page failed (see the console).`
        : `${name} ended with exit code ${state.exitCode}.`;
      break;
    }
  }

  function start(name) {
    if (current)
      current.abandoned = true;
    const run = { abandoned: false, keys: [], wake: null };
    current = run;

    state.program = name;
    state.state = "running";
    state.exitCode = null;
    state.console = "";
    state.sweepMs = null;
    consoleArea.value = "";
    context.fillStyle = "#000";
    context.fillRect(0, 0, screenWidth, screenHeight);
    showStatus();
    canvas.focus();

    const writeConsole = (text) => {
      if (run.abandoned)
        return;
      state.console += text;
      consoleArea.value = state.console;
    };
    let openedAt = null;
    const hooks = {
      openCanvas: () => {
        openedAt = performance.now();
        return !run.abandoned && context !== null;
      },
      show: (rgba) => {
        if (run.abandoned)
          return;
        const image = context.createImageData(screenWidth, screenHeight);
        image.data.set(rgba);
        context.putImageData(image, 0, 0);
      },
      nextKey: () => (run.abandoned ? null : run.keys.shift() ?? null),
      yieldToPage: async () => {
        await nextTurn();
        if (run.abandoned)
          await new Promise(() => {});  // never again
      },
      waitForKey: () => new Promise((resolve) => {
        if (run.keys.length > 0)
          resolve();
        else
          run.wake = resolve;
      }),
      setState: (s) => {
        if (run.abandoned)
          return;
        if (s === "waiting" && state.sweepMs === null && openedAt !== null)
          state.sweepMs = performance.now() - openedAt;
        state.state = s;
        showStatus();
      },
      end: (code, text) => {
        if (run.abandoned)
          return;
        writeConsole(text);
        state.exitCode = code;
        state.state = "ended";
        showStatus();
      },
    };
    pageModule.factory({
      instantiateWasm: (imports, done) => {
        compiled.then((wasm) => WebAssembly.instantiate(wasm, imports)).then((instance) => done(instance),
                                                                             () => hooks.setState("ended"));
        return {};
      },
      arguments: kernel === null ? [name] : [name, kernel],
      pdWeb: hooks,
      print: (line) => writeConsole(line + "\n"),
      printErr: (line) => writeConsole(line + "\n"),
      // A fault of the page's own making, not an end of the program.
      onAbort: () => hooks.setState("ended"),
    });
  }

  /*------------------------------------------------------------------------
  | Keys typed on the canvas go to the running program. While it runs, the
  | browser keeps none of them for itself (Tab, F5, Ctrl+C and the like),
  | except the ones with the system's own modifier (Cmd, the Windows key).
  *------------------------------------------------------------------------*/
  function giveKey(key) {
    const run = current;
    if (!run || state.state === "ended")
      return;
    if (run.keys.length < maxQueuedKeys)
      run.keys.push(key);
    if (run.wake) {
      const wake = run.wake;
      run.wake = null;
      wake();
    }
  }
  canvas.addEventListener("keydown", (event) => {
    if (!current || state.state === "ended" || event.metaKey)
      return;
    event.preventDefault();
    giveKey({ key: event.key, code: event.code, shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey });
  });
  // For a screen without keys: the control gives the program the space bar.
  pressKeyButton.addEventListener("click", () => {
    giveKey({ key: " ", code: "Space", shift: false, ctrl: false, alt: false });
    canvas.focus();
  });
  canvas.addEventListener("pointerdown", () => canvas.focus());

  /*------------------------------------------------------------------------
  | The canvas at the largest whole number of device pixels per screen pixel
  | that fits its stage; on a stage narrower than 640 CSS pixels (a phone, a
  | small window) as large as fits. Never smoothed.
  *------------------------------------------------------------------------*/
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(stage.clientWidth * ratio / screenWidth, stage.clientHeight * ratio / screenHeight);
    if (!(room > 0))
      return;
    const scale = stage.clientWidth < screenWidth ? room : Math.max(1, Math.floor(room));
    canvas.style.width = `${screenWidth * scale / ratio}px`;
    canvas.style.height = `${screenHeight * scale / ratio}px`;
  }
  new ResizeObserver(fit).observe(stage);
  window.addEventListener("resize", fit);
  fit();

  /*------------------------------------------------------------------------
  | The controls.
  *------------------------------------------------------------------------*/
  function choose(name) {
    try {
      const url = new URL(window.location.href);
      url.searchParams.set("program", name);
      window.history.replaceState(null, "", url);
    } catch {
      // Some hosts (and file: pages in some browsers) refuse a changed
      // address; the run does not depend on it.
    }
    start(name);
  }
  chooser.addEventListener("change", () => choose(chooser.value));
  restartButton.addEventListener("click", () => start(state.program));
  fullscreenButton.addEventListener("click", () => {
    if (document.fullscreenElement)
      document.exitFullscreen();
    else
      stage.requestFullscreen().then(() => canvas.focus(), () => {});
  });
  document.addEventListener("fullscreenchange", fit);

  const name = requested;
  if ([...chooser.options].some((option) => option.value === name))
    chooser.value = name;
  start(name);
})();
