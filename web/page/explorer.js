// The page's explorer: views of either map at the device-pixel size of the
// diagram's box, rendered exactly by the explorer's module in one Web Worker
// per core, each worker with its own instance of the module, taking ranges
// of pixel columns and handing the finished columns back in transferred
// buffers. The picture does not depend on the number of workers.
//
// The address's fragment holds the view: #view= and the view file's JSON
// without spaces, through encodeURIComponent. Each new view is a history
// entry; a view from the address is shown at its own size, the canvas
// scaled to its box by CSS alone.
//
// For automation, window.periodDiagrams.explorer holds
//   state          "rendering" or "idle"
//   view           the current view file's object (null before the first)
//   renderMs       the last complete render's time in milliseconds
//   firstRenderMs  the first render's, from the page's start
//   workers        the number of workers
//   doubleDiffers  after d, the pixels where double differs; otherwise null
//   message        the last message shown (a refused view, a failure), or ""
// The diagram canvas (id explorer-diagram) holds exactly the view's pixels.
//
// ?workers=N (1..64) sets the number of workers; by default one per
// logical processor (navigator.hardwareConcurrency).
"use strict";

(() => {
  if (!document.body.classList.contains("explorer"))
    return;

  const $ = (id) => document.getElementById(id);
  const box = $("explorer-box");
  const diagram = $("explorer-diagram");
  const overlay = $("explorer-overlay");
  const context = diagram.getContext("2d", { alpha: false });
  const overlayContext = overlay.getContext("2d");
  const maxSide = 16384;
  const highlight = [0xFF, 0x80, 0x00];  // none of the sixteen colours
  const presetNames = ["logwide", "logzoom", "quadwide", "quadzoom", "logfine8", "logfine16"];

  const workerCount = (() => {
    const asked = Number.parseInt(new URLSearchParams(window.location.search).get("workers") ?? "", 10);
    if (Number.isInteger(asked) && asked >= 1 && asked <= 64)
      return asked;
    return Math.max(1, Math.min(64, navigator.hardwareConcurrency || 4));
  })();

  const state = { state: "rendering", view: null, renderMs: null, firstRenderMs: null, workers: workerCount,
                  doubleDiffers: null, message: "" };
  window.periodDiagrams.explorer = state;

  /*--------------------------------------------------------------------------
  | The module: its script and its WebAssembly (gzip, then base64) are in
  | the page; the WebAssembly is compiled once and shared with the workers.
  *--------------------------------------------------------------------------*/
  const moduleScript = $("explorer-module").textContent;

  // compilePackedWasm: web/page/load_module.js, which the page runs first.
  const compileModule = () => compilePackedWasm($("explorer-wasm").textContent.trim());

  // An instance of the module and the calls the page makes on it. Used both
  // on the page's thread and, through its source text, in every worker.
  // pdPage, for the page's own instance, receives the session's pictures.
  function explorerModule(createModule, wasm, pdPage = null) {
    return createModule({
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance));
        return {};
      },
      pdPage,
    }).then((m) => {
      const encoder = new TextEncoder();
      const text = (pointer) => m.UTF8ToString(pointer);
      const results = () => Array.from(new Int32Array(m.HEAP32.buffer, m._pd_results(), 6));
      const pass = (string) => {
        const bytes = encoder.encode(string);
        m.HEAPU8.set(bytes, m._pd_text_buffer(bytes.length));
        return bytes.length;
      };
      return {
        // null when the view is current, else why it is not.
        loadView: (json) => (m._pd_load_view(pass(json)) === 0 ? null : text(m._pd_message())),
        loadPresetRegion: (index, width, height) =>
          (m._pd_load_preset_region(index, width, height) === 0 ? null : text(m._pd_message())),
        viewJson: () => text(m._pd_view_json()),
        size: () => [m._pd_view_width(), m._pd_view_height()],
        splits: (type) => m._pd_splits(type) === 1,
        palette: () => Array.from(new Uint32Array(m.HEAPU32.buffer, m._pd_palette(), 17)),
        // { status, message, left, right, failure: [param, start] indices, pixels }
        render: (type, x0, x1, mark) => {
          const status = m._pd_render(type, x0, x1, mark ? 1 : 0);
          const [, failColumn, failRow, left, right, overflowed] = results();
          const height = m._pd_view_height();
          const start = m._pd_pixels();
          return { status, message: status === 0 ? "" : text(m._pd_message()), left, right, overflowed,
                   failure: status === 1 ? [failColumn, failRow] : null,
                   pixels: m.HEAPU8.slice(start, start + (right - left) * height) };
        },
        // The session (the page's own instance only).
        startPreset: (index, width, height) => m._pd_session_start_preset(index, width, height),
        // 0: the view is its region's own; 1: it is another view of it;
        // otherwise why there is no view.
        startView: (json) => {
          const code = m._pd_session_start_view(pass(json));
          return code === 2 ? text(m._pd_message()) : code;
        },
        resize: (width, height) => m._pd_session_resize(width, height),
        zoomTo: (x0, y0, x1, y1) => m._pd_session_zoom_to(x0, y0, x1, y1),
        wheel: (x, y, steps) => m._pd_session_wheel(x, y, steps),
        panBy: (dx, dy) => m._pd_session_pan_by(dx, dy),
        back: () => m._pd_session_back(),
        home: () => m._pd_session_home(),
        preset: (index) => m._pd_session_preset(index),
        iterations: (delta) => m._pd_session_iterations(delta),
        toggleDivergence: () => m._pd_session_toggle_divergence(),
        compare: (type) => m._pd_session_compare(type),
        save: () => m._pd_session_save(),
        pointAt: (pixel) => m._pd_session_point_at(pixel?.[0] ?? 0, pixel?.[1] ?? 0, pixel ? 1 : 0),
        press: (button, [x, y], control) => m._pd_session_press(button, x, y, control ? 1 : 0),
        dragTo: ([x, y]) => m._pd_session_drag_to(x, y),
        release: ([x, y]) => m._pd_session_release(x, y),
        cancelDrag: () => m._pd_session_cancel_drag(),
        nextDifference: () => m._pd_session_next_difference(),
        openOrbitPanel: ([x, y]) => m._pd_session_open_orbit_panel(x, y),
        toggleOrbitPanel: () => m._pd_session_toggle_orbit_panel(),
        showHelp: () => m._pd_session_show_help(),
        helpText: () => text(m._pd_session_help_text()),
        orbitText: () => text(m._pd_session_orbit_text()),
        bookmarks: () => m._pd_session_bookmarks(),
        key: (key) => m._pd_session_key(pass(key)) === 1,
        update: () => m._pd_session_update() === 1,
        status: () => JSON.parse(text(m._pd_session_status())),
        sessionView: () => text(m._pd_session_view()),
        depth: () => m._pd_session_depth(),
        // A copy of the overlay (1 where the comparison differs), or null.
        overlay: (size) => {
          const at = m._pd_session_overlay();
          return at === 0 ? null : m.HEAPU8.slice(at, at + size);
        },
        saves: () => m._pd_session_saves(),
        savedView: () => text(m._pd_session_saved_view()),
        pictureColumns: (id, left, right, pixels) => {
          m.HEAPU8.set(pixels, m._pd_text_buffer(pixels.length));
          return m._pd_picture_columns(id, left, right, m._pd_text_buffer_at()) === 1;
        },
        pictureFinish: (id, error, elapsedMs, workers, overflowed) => {
          const bytes = encoder.encode(error + "\0");
          m.HEAPU8.set(bytes, m._pd_text_buffer(bytes.length));
          m._pd_picture_finish(id, m._pd_text_buffer_at(), elapsedMs * 1000, workers, overflowed);
        },
        // The label strip of a complete render, or null.
        label: () => {
          if (m._pd_label() === 0)
            return null;
          const [, top, bottom, left, right] = results();
          const start = m._pd_pixels();
          return { top, bottom, left, right, pixels: m.HEAPU8.slice(start, start + (right - left) * (bottom - top)) };
        },
      };
    });
  }

  // A worker's whole script after the module's: it takes the compiled
  // WebAssembly first, then ranges to render, one at a time.
  function workerMain() {
    let calls = null;
    const waiting = [];
    const serve = (job) => {
      const problem = calls.loadView(job.json);
      const out = problem === null ? calls.render(job.type, job.x0, job.x1, job.mark)
                                   : { status: 2, message: problem, left: job.x0, right: job.x0, failure: null,
                                       pixels: new Uint8Array(0) };
      self.postMessage({ job: job.id, ...out }, [out.pixels.buffer]);
    };
    self.onmessage = (event) => {
      const message = event.data;
      if (message.wasm) {
        explorerModule(createExplorerModule, message.wasm).then((made) => {
          calls = made;
          self.postMessage({ ready: true });
          waiting.splice(0).forEach(serve);
        });
      } else if (calls === null) {
        waiting.push(message);
      } else {
        serve(message);
      }
    };
  }

  /*--------------------------------------------------------------------------
  | The workers: a queue of ranges of pixel columns, each range handed to
  | the next idle worker. Ranges of an abandoned render are never started,
  | and their results, still coming, are dropped.
  *--------------------------------------------------------------------------*/
  class Pool {
    constructor(wasm, count) {
      const source = `${moduleScript}\n${explorerModule.toString()}\n(${workerMain.toString()})();\n`;
      const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
      this.idle = [];
      this.queue = [];
      this.running = new Map();  // job id -> { range, render }
      this.nextId = 1;
      for (let i = 0; i < count; ++i) {
        const worker = new Worker(url);
        worker.onmessage = (event) => this.answer(worker, event.data);
        worker.onerror = (event) => showMessage(`a worker failed: ${event.message}`);
        worker.postMessage({ wasm });
        this.idle.push(worker);
      }
    }

    // Starts the ranges of a render; replaces whatever was queued.
    start(render) {
      this.queue = render.ranges.map((range) => ({ range, render }));
      this.dispatch();
    }

    cancel() { this.queue = []; }

    dispatch() {
      while (this.idle.length > 0 && this.queue.length > 0) {
        const worker = this.idle.pop();
        const item = this.queue.shift();
        const id = this.nextId++;
        this.running.set(id, item);
        worker.postMessage({ id, json: item.render.json, type: item.render.type, mark: item.render.mark,
                             x0: item.range[0], x1: item.range[1] });
      }
    }

    answer(worker, message) {
      if (message.ready)
        return;
      const item = this.running.get(message.job);
      this.running.delete(message.job);
      this.idle.push(worker);
      this.dispatch();
      if (item && !item.render.abandoned)
        item.render.take(message);
    }
  }

  /*--------------------------------------------------------------------------
  | One render of a view in one number type (0: Real48, 1: the browser's
  | double): its ranges, the pixels as they come (colour indices, row-major)
  | and the first failure in sweep order; with mark, orbits that leave the
  | range of Real48 are marked and counted instead.
  *--------------------------------------------------------------------------*/
  const real48 = 0;
  const binary64 = 1;

  class Render {
    constructor(json, type, mark, width, height, splits, onRange) {
      this.json = json;
      this.type = type;
      this.mark = mark;
      this.overflowed = 0;
      this.width = width;
      this.height = height;
      this.onRange = onRange;
      this.abandoned = false;
      this.indices = new Uint8Array(width * height);
      this.failure = null;
      this.problem = "";
      // Several ranges a worker, so the work is shared out evenly and the
      // picture grows from the left; each range's first column costs one
      // column more (its row before), so ranges stay some columns wide.
      const count = splits ? Math.max(1, Math.min(Math.ceil(width / 8), workerCount * 4)) : 1;
      this.ranges = [];
      for (let k = 0; k < count; ++k) {
        const x0 = Math.floor(width * k / count);
        const x1 = Math.floor(width * (k + 1) / count);
        if (x1 > x0)
          this.ranges.push([x0, x1]);
      }
      this.left = this.ranges.length;
      this.done = new Promise((resolve) => { this.finish = resolve; });
    }

    take(answer) {
      this.overflowed += answer.overflowed ?? 0;
      const w = answer.right - answer.left;
      for (let y = 0; y < this.height && w > 0; ++y)
        this.indices.set(answer.pixels.subarray(y * w, (y + 1) * w), y * this.width + answer.left);
      if (answer.status === 1) {
        const [column, row] = answer.failure;
        const f = this.failure;
        if (f === null || column < f.column || (column === f.column && row < f.row))
          this.failure = { column, row, message: answer.message };
      } else if (answer.status === 2) {
        this.problem = answer.message;
      }
      this.onRange(this, answer);
      if (--this.left === 0)
        this.finish(this);
    }
  }

  /*--------------------------------------------------------------------------
  | Painting: colour indices into the canvases' pixels.
  *--------------------------------------------------------------------------*/
  let palette = [];  // 0xRRGGBB by colour index

  function paint(target, indices, left, top, width, height) {
    if (width <= 0 || height <= 0)
      return;
    const image = target.createImageData(width, height);
    const rgba = image.data;
    for (let i = 0; i < width * height; ++i) {
      const c = palette[indices[i]];
      rgba[4 * i] = c >> 16;
      rgba[4 * i + 1] = (c >> 8) & 0xFF;
      rgba[4 * i + 2] = c & 0xFF;
      rgba[4 * i + 3] = 0xFF;
    }
    target.putImageData(image, left, top);
  }

  // The canvases at the view's size, shown as large as the box allows,
  // keeping the view's shape, centred; the scaling is CSS alone.
  function place(width, height) {
    for (const canvas of [diagram, overlay]) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
    }
    fitToBox();
  }

  function fitToBox() {
    const scale = Math.min(box.clientWidth / diagram.width, box.clientHeight / diagram.height);
    const w = diagram.width * scale;
    const h = diagram.height * scale;
    for (const canvas of [diagram, overlay]) {
      canvas.style.width = `${w}px`;
      canvas.style.height = `${h}px`;
      canvas.style.left = `${(box.clientWidth - w) / 2}px`;
      canvas.style.top = `${(box.clientHeight - h) / 2}px`;
    }
  }

  // The box's size in device pixels, within the views' limits.
  function boxSize() {
    const ratio = window.devicePixelRatio || 1;
    const side = (css) => Math.max(1, Math.min(maxSide, Math.floor(css * ratio)));
    return [side(box.clientWidth), side(box.clientHeight)];
  }

  /*--------------------------------------------------------------------------
  | The session's pictures: each one rendered by the workers from its view
  | file's JSON. The Real48 picture's columns go on the diagram canvas as
  | they come; every picture's columns go back into the session.
  *--------------------------------------------------------------------------*/
  let main = null;  // the page's own instance of the module, running the session
  let pool = null;
  const renders = new Set();  // in progress
  let diagramIndices = null;  // the diagram's colour indices, as shown
  let overlayDrawn = false;
  let refreshQueued = false;
  const pageStart = performance.now();

  function abandonRenders() {
    for (const render of renders)
      render.abandoned = true;
    renders.clear();
    pool?.cancel();
  }

  // Renders a view file's JSON in a number type; onRange sees each range
  // as it comes. Resolves to the render once complete, failed or abandoned.
  function renderJson(json, type, mark, onRange) {
    const problem = main.loadView(json);
    if (problem !== null)
      return Promise.resolve({ abandoned: false, failure: null, problem });
    const [width, height] = main.size();
    const render = new Render(json, type, mark, width, height, main.splits(type), onRange);
    render.started = performance.now();
    renders.add(render);
    pool.start(render);
    return render.done.then(() => {
      renders.delete(render);
      return render;
    });
  }

  function showDiagramRange(render, answer) {
    paint(context, answer.pixels, answer.left, 0, answer.right - answer.left, render.height);
    const w = answer.right - answer.left;
    for (let y = 0; y < render.height && w > 0; ++y)
      diagramIndices.set(answer.pixels.subarray(y * w, (y + 1) * w), y * render.width + answer.left);
  }

  function clearDiagram(width, height) {
    place(width, height);
    context.fillStyle = "#000";
    context.fillRect(0, 0, width, height);
    overlayContext.clearRect(0, 0, width, height);
    overlayDrawn = false;
    state.doubleDiffers = null;
    diagramIndices = new Uint8Array(width * height);
  }

  const pictureService = {
    submit(id, type, json) {
      abandonRenders();
      if (type === 2) {
        queueMicrotask(() => {
          main.pictureFinish(id, "the page has no MPFR; d compares with double", 0, 0, 0);
          refresh();
        });
        return;
      }
      const view = JSON.parse(json);
      if (type === real48)
        clearDiagram(view.width, view.height);
      // Started once the session's call has returned.
      queueMicrotask(() => {
        renderJson(json, type, true, (render, answer) => {
          if (render.abandoned)
            return;
          if (type === real48)
            showDiagramRange(render, answer);
          if (answer.right > answer.left && !main.pictureColumns(id, answer.left, answer.right, answer.pixels))
            render.abandoned = true;
          queueRefresh();
        }).then((render) => {
          if (render.abandoned)
            return;
          const error = render.failure?.message ?? render.problem ?? "";
          main.pictureFinish(id, error, performance.now() - (render.started ?? performance.now()), workerCount,
                             render.overflowed ?? 0);
          if (type === real48 && !error) {
            state.renderMs = performance.now() - render.started;
            if (state.firstRenderMs === null)
              state.firstRenderMs = performance.now() - pageStart;
          }
          refresh();
        });
      });
    },
    cancelAll() { abandonRenders(); },
  };

  /*--------------------------------------------------------------------------
  | A view shown as it is: a link's view that is not its region's own view
  | (a program's picture with its label). The session takes over from its
  | region at the first command.
  *--------------------------------------------------------------------------*/
  let heldView = null;  // { json, width, height } while such a view is shown

  function showHeldView(json) {
    const view = JSON.parse(json);
    heldView = { json, width: view.width, height: view.height };
    state.view = view;
    clearDiagram(view.width, view.height);
    const began = performance.now();
    renderJson(json, real48, false, (render, answer) => { if (!render.abandoned) showDiagramRange(render, answer); })
      .then((render) => {
        if (render.abandoned || heldView?.json !== json)
          return;
        const failure = render.failure?.message ?? render.problem ?? "";
        const label = failure ? null : main.label();
        if (label) {
          const w = label.right - label.left;
          paint(context, label.pixels, label.left, label.top, w, label.bottom - label.top);
          for (let y = label.top; y < label.bottom; ++y)
            diagramIndices.set(label.pixels.subarray((y - label.top) * w, (y - label.top + 1) * w), y * view.width);
        }
        state.renderMs = performance.now() - began;
        if (state.firstRenderMs === null)
          state.firstRenderMs = performance.now() - pageStart;
        $("explorer-progress").textContent = failure ||
          `rendered in ${state.renderMs.toFixed(0)} ms on ${workerCount} ${workerCount === 1 ? "worker" : "workers"}; ` +
          "shown as the view file draws it";
        if (failure)
          showMessage(failure);
        state.state = "idle";
      });
  }

  // Every command goes to the session, which starts from the held view's
  // region if one is shown.
  function command(call) {
    pageMessage = "";
    if (heldView) {
      const { width, height } = heldView;
      heldView = null;
      main.resize(width, height);
    }
    call();
    refresh();
  }

  /*--------------------------------------------------------------------------
  | After every session call and delivered range: the page's text, the
  | overlay, the address.
  *--------------------------------------------------------------------------*/
  function queueRefresh() {
    if (refreshQueued)
      return;
    refreshQueued = true;
    requestAnimationFrame(() => { refreshQueued = false; refresh(); });
  }

  let lastStatus = "";

  function refresh() {
    if (heldView)
      return;
    const busy = main.update();
    const status = main.status();
    const joined = JSON.stringify(status);
    if (joined !== lastStatus) {
      lastStatus = joined;
      showStatus(status);
    }
    showPanel("explorer-help", main.helpText());
    showPanel("explorer-orbit-panel", main.orbitText());
    const [width, height] = [diagram.width, diagram.height];
    const overlay = busy ? null : main.overlay(width * height);
    if (overlay && !overlayDrawn) {
      const image = overlayContext.createImageData(width, height);
      let differs = 0;
      for (let i = 0; i < overlay.length; ++i) {
        if (overlay[i] !== 0) {
          ++differs;
          image.data.set(highlight, 4 * i);
          image.data[4 * i + 3] = 0xFF;
        }
      }
      overlayContext.putImageData(image, 0, 0);
      overlayDrawn = true;
      state.doubleDiffers = differs;
    } else if (!overlay && overlayDrawn) {
      overlayContext.clearRect(0, 0, width, height);
      overlayDrawn = false;
      state.doubleDiffers = null;
    }
    if (main.saves() !== savesSeen) {
      savesSeen = main.saves();
      download(main.savedView(), state.view, true);
    }
    if (main.bookmarks() !== bookmarksSeen) {
      bookmarksSeen = main.bookmarks();
      download(main.savedView(), state.view, false);
    }
    const json = main.sessionView();
    if (json && json !== shownJson)
      newView(json);
    state.state = busy ? "rendering" : "idle";
  }

  /*--------------------------------------------------------------------------
  | The page's text: status, legend, axes, messages.
  *--------------------------------------------------------------------------*/
  const withThousands = (n) => n.toLocaleString("en-US");
  const colourText = (c) => `#${c.toString(16).padStart(6, "0")}`;

  // The page's own message (a view refused from the address, a link
  // copied), shown until the next command, before the session's.
  let pageMessage = "";
  let sessionMessage = "";

  function showMessage(line) {
    pageMessage = line;
    showMessages();
  }

  function showMessages() {
    const line = [pageMessage, sessionMessage].filter((t) => t).join("  ");
    state.message = line;
    $("explorer-message").textContent = line;
  }

  // The session's lines: pointer, param, start, where and progress, the
  // comparison's count, a message; its legend and notes.
  function showStatus(status) {
    const ids = ["explorer-pointer", "explorer-param", "explorer-start", "explorer-progress", "explorer-comparison"];
    ids.forEach((id, i) => { $(id).textContent = status.lines[i]?.text ?? ""; });
    sessionMessage = status.lines[ids.length]?.text ?? "";
    showMessages();
    showLegend(status.legend, status.notes);
  }

  function showAxes(view) {
    const [a, b] = view.reading.param;
    const [c, d] = view.reading.start;
    $("explorer-axes").textContent =
      `axes: ${view.map} map, ${view.width} x ${view.height}\n\u2192 param ${a} .. ${b}\n` +
      `\u2191 start ${c} .. ${d}`;
  }

  let legendShown = "";

  function showLegend(entries, notes) {
    const key = JSON.stringify([entries, notes]);
    if (key === legendShown)
      return;
    legendShown = key;
    const legend = $("explorer-legend");
    legend.replaceChildren();
    const swatch = (colour, text) => {
      const item = document.createElement("span");
      item.style.setProperty("--swatch", colourText(colour));
      item.textContent = text;
      legend.append(item);
    };
    for (const entry of entries)
      swatch(entry.colour, entry.text);
    swatch((highlight[0] << 16) | (highlight[1] << 8) | highlight[2], "double differs (the overlay, d)");
    for (const note of notes) {
      const item = document.createElement("small");
      item.textContent = note;
      legend.append(item);
    }
  }

  /*--------------------------------------------------------------------------
  | Views in the address: each new view is a history entry; the entry
  | holds how deep in the session's history its view is.
  *--------------------------------------------------------------------------*/
  const viewPrefix = "#view=";
  let shownJson = "";
  let depthOffset = 0;  // the history depth of the session's first view

  function viewLink(json) {
    const url = new URL(window.location.href);
    url.hash = viewPrefix.slice(1) + encodeURIComponent(json);
    return url.href;
  }

  function newView(json) {
    shownJson = json;
    state.view = JSON.parse(json);
    showAxes(state.view);
    const depth = depthOffset + main.depth();
    const link = viewLink(json);
    try {
      const entry = window.history.state;
      if (typeof entry?.depth === "number" && depth > entry.depth)
        window.history.pushState({ depth }, "", link);
      else if (link !== window.location.href || entry?.depth !== depth)
        window.history.replaceState({ depth }, "", link);
    } catch {
      // Some hosts refuse a changed address; the view does not depend on it.
    }
  }

  // The view in the address, or null (with the message) when there is none
  // that can be shown.
  function viewInAddress() {
    const hash = window.location.hash;
    if (!hash.startsWith(viewPrefix))
      return null;
    try {
      return decodeURIComponent(hash.slice(viewPrefix.length));
    } catch {
      showMessage("The view in the address is not valid text; showing logwide's region instead.");
      return null;
    }
  }

  // Starts the session on the view in the address, else on logwide's region
  // at the box's size.
  function open(depth) {
    abandonRenders();
    heldView = null;
    depthOffset = depth;
    shownJson = "";
    const json = viewInAddress();
    let problem = null;
    if (json !== null) {
      const own = main.startView(json);
      if (own === 0 || own === 1) {
        if (own === 0)
          main.resize(...sizeOf(json));
        else
          showHeldView(json);
        refresh();
        return;
      }
      problem = own;
    }
    const [width, height] = boxSize();
    main.startPreset(0, width, height);
    refresh();
    if (problem !== null)
      showMessage(`The view in the address cannot be shown (${problem}); showing logwide's region instead.`);
  }

  const sizeOf = (json) => { const v = JSON.parse(json); return [v.width, v.height]; };

  window.addEventListener("popstate", (event) => {
    const depth = event.state?.depth;
    const current = depthOffset + main.depth();
    if (!heldView && typeof depth === "number" && depth >= depthOffset && depth < current) {
      for (let k = depth; k < current; ++k)
        main.back();
      refresh();
      return;
    }
    open(typeof depth === "number" ? depth : 0);
  });

  function goBack() {
    if (!heldView && depthOffset + main.depth() > 0)
      window.history.back();
    else
      command(() => main.back());  // the session says there is nothing to go back to
  }

  /*--------------------------------------------------------------------------
  | Saving and links.
  *--------------------------------------------------------------------------*/
  let savesSeen = 0;
  let bookmarksSeen = 0;

  // The view file and, with png, the diagram's pixels as PNG.
  function download(viewText, view, png) {
    const name = `period-explorer-${view.map}-${view.width}x${view.height}`;
    const save = (file, blob) => {
      const url = URL.createObjectURL(blob);
      const a = document.createElement("a");
      a.href = url;
      a.download = file;
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10_000);
    };
    save(`${name}.json`, new Blob([viewText], { type: "application/json" }));
    if (png)
      diagram.toBlob((blob) => save(`${name}.png`, blob), "image/png");
  }

  async function copyLink() {
    const link = window.location.href;
    try {
      await navigator.clipboard.writeText(link);
      showMessage("The link to this view is copied.");
    } catch {
      showMessage(`The link to this view: ${link}`);
    }
  }

  /*--------------------------------------------------------------------------
  | The pointer: the buttons go to the session, which decides what a drag
  | does (a left drag zooms to its rectangle, a right or Shift drag pans, a
  | short one is a click, with Ctrl the orbit panel); the wheel zooms around
  | the pointer. The page draws the rectangle, and the picture follows a pan.
  | Touch: a pinch zooms to what it shows, a two-finger drag pans, a finger
  | held still opens the orbit panel.
  *--------------------------------------------------------------------------*/
  const selection = $("explorer-selection");
  const holdMs = 500;
  const holdSlack = 8;  // page pixels a held finger may wander

  // The diagram pixel under a point of the page (outside too).
  function pixelAt(clientX, clientY) {
    const box = diagram.getBoundingClientRect();
    return [Math.floor((clientX - box.left) * diagram.width / box.width),
            Math.floor((clientY - box.top) * diagram.height / box.height)];
  }
  const inside = ([x, y]) => x >= 0 && y >= 0 && x < diagram.width && y < diagram.height;

  let drag = null;  // { pan, start: [clientX, clientY], id }
  const touches = new Map();  // pointer id -> [clientX, clientY]
  let pinch = null;           // { from: [[x, y], [x, y]] } in page coordinates
  let hold = null;            // { timer, at: [clientX, clientY] }

  function showSelection(from, to) {
    const outer = box.getBoundingClientRect();
    Object.assign(selection.style, {
      display: "block", left: `${Math.min(from[0], to[0]) - outer.left}px`,
      top: `${Math.min(from[1], to[1]) - outer.top}px`,
      width: `${Math.abs(to[0] - from[0])}px`, height: `${Math.abs(to[1] - from[1])}px`,
    });
  }

  function followPan(dx, dy) {
    for (const canvas of [diagram, overlay])
      canvas.style.transform = dx || dy ? `translate(${dx}px, ${dy}px)` : "";
  }

  function endDrag() {
    drag = null;
    selection.style.display = "none";
    followPan(0, 0);  // before measuring: the canvas is back in its place
  }

  // A session call that changes no view (the pointer), without taking a
  // held view over.
  function pointerCall(call) {
    if (heldView || !main)
      return;
    call();
    queueRefresh();
  }

  function cancelHold() {
    if (hold)
      clearTimeout(hold.timer);
    hold = null;
  }

  diagram.addEventListener("pointerdown", (event) => {
    diagram.focus();
    if (!main)
      return;
    if (event.pointerType === "touch") {
      touches.set(event.pointerId, [event.clientX, event.clientY]);
      diagram.setPointerCapture(event.pointerId);
      cancelHold();
      if (touches.size === 1) {
        const at = [event.clientX, event.clientY];
        hold = { at, timer: setTimeout(() => { hold = null; command(() => main.openOrbitPanel(pixelAt(...at))); },
                                       holdMs) };
      } else if (touches.size === 2) {
        pinch = { from: [...touches.values()].map((p) => [...p]) };
      }
      return;
    }
    if (event.button !== 0 && event.button !== 2)
      return;
    const pan = event.button === 2 || event.shiftKey;
    drag = { pan, start: [event.clientX, event.clientY], id: event.pointerId };
    diagram.setPointerCapture(event.pointerId);
    command(() => main.press(pan ? 1 : 0, pixelAt(event.clientX, event.clientY), event.ctrlKey));
    event.preventDefault();
  });

  diagram.addEventListener("pointermove", (event) => {
    if (event.pointerType === "touch") {
      if (touches.has(event.pointerId))
        touches.set(event.pointerId, [event.clientX, event.clientY]);
      if (hold && Math.hypot(event.clientX - hold.at[0], event.clientY - hold.at[1]) > holdSlack)
        cancelHold();
      return;
    }
    const pixel = pixelAt(event.clientX, event.clientY);
    pointerCall(() => main.pointAt(inside(pixel) ? pixel : null));
    if (!drag || drag.id !== event.pointerId)
      return;
    pointerCall(() => main.dragTo(pixel));
    if (drag.pan)
      followPan(event.clientX - drag.start[0], event.clientY - drag.start[1]);
    else
      showSelection(drag.start, [event.clientX, event.clientY]);
  });

  diagram.addEventListener("pointerup", (event) => {
    if (event.pointerType === "touch") {
      cancelHold();
      endTouch(event);
      return;
    }
    if (!drag || drag.id !== event.pointerId)
      return;
    endDrag();
    command(() => main.release(pixelAt(event.clientX, event.clientY)));
  });
  diagram.addEventListener("pointercancel", () => {
    endDrag();
    cancelHold();
    touches.clear();
    pinch = null;
    pointerCall(() => main.cancelDrag());
  });
  diagram.addEventListener("pointerleave", () => { if (!drag) pointerCall(() => main.pointAt(null)); });
  diagram.addEventListener("contextmenu", (event) => event.preventDefault());

  diagram.addEventListener("wheel", (event) => {
    event.preventDefault();
    if (event.deltaY === 0 || !main)
      return;
    const [x, y] = pixelAt(event.clientX, event.clientY);
    command(() => main.wheel(x, y, event.deltaY < 0 ? 1 : -1));
  }, { passive: false });

  // The two fingers' end: a pinch shows, over the whole diagram, what lay
  // between the fingers' old positions scaled as they moved; a drag without
  // a change of distance pans.
  function endTouch(event) {
    const before = pinch;
    if (before && touches.size === 2) {
      const after = [...touches.values()];
      const mid = (p) => [(p[0][0] + p[1][0]) / 2, (p[0][1] + p[1][1]) / 2];
      const span = (p) => Math.hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]);
      const scale = span(after) / Math.max(1, span(before.from));
      const [m0, m1] = [mid(before.from), mid(after)];
      const shown = diagram.getBoundingClientRect();
      if (Math.abs(scale - 1) < 0.05) {
        const a = pixelAt(m0[0], m0[1]);
        const b = pixelAt(m1[0], m1[1]);
        if (a[0] !== b[0] || a[1] !== b[1])
          command(() => main.panBy(b[0] - a[0], b[1] - a[1]));
      } else {
        // The page point p now shows what was at m0 + (p - m1) / scale.
        const was = (px, py) => pixelAt(m0[0] + (px - m1[0]) / scale, m0[1] + (py - m1[1]) / scale);
        const from = was(shown.left, shown.top);
        const to = was(shown.right, shown.bottom);
        command(() => main.zoomTo(from[0], from[1], to[0] - 1, to[1] - 1));
      }
    }
    touches.delete(event.pointerId);
    if (touches.size < 2)
      pinch = null;
  }

  /*--------------------------------------------------------------------------
  | Keys on the page go to the session (its bindings, the help on h, ? and
  | F1); Backspace walks the history. The browser keeps the keys that mean
  | nothing to the explorer.
  *--------------------------------------------------------------------------*/
  document.addEventListener("keydown", (event) => {
    if (event.metaKey || event.altKey || (event.ctrlKey && event.key !== "Control") || !main)
      return;
    // A focused control keeps its own keys (Space and Enter press a button).
    if (event.target !== diagram && event.target !== document.body &&
        (event.key === " " || event.key === "Enter" || event.key.length > 1 && event.key !== "Backspace" &&
         !event.key.startsWith("Arrow") && event.key !== "Home" && event.key !== "Escape" && event.key !== "F1"))
      return;
    if (event.key === "Backspace") {
      event.preventDefault();
      goBack();
      return;
    }
    let meant = false;
    command(() => { meant = main.key(event.key); });
    if (meant)
      event.preventDefault();
  });

  // The help and the orbit panel: the session's lines, shown while it has them.
  function showPanel(id, text) {
    const panel = $(id);
    if (panel.textContent !== text)
      panel.textContent = text;
    panel.hidden = text === "";
  }

  const buttons = {
    "explorer-back": goBack,
    "explorer-home": () => command(() => main.home()),
    "explorer-more": () => command(() => main.iterations(1)),
    "explorer-fewer": () => command(() => main.iterations(-1)),
    "explorer-divergence": () => command(() => main.toggleDivergence()),
    "explorer-double": () => command(() => main.compare(binary64)),
    "explorer-next": () => command(() => main.nextDifference()),
    "explorer-orbit": () => command(() => main.toggleOrbitPanel()),
    "explorer-save": () => command(() => main.save()),
    "explorer-link": copyLink,
    "explorer-help-button": () => command(() => main.showHelp()),
  };
  for (const [id, action] of Object.entries(buttons))
    $(id).addEventListener("click", () => { if (main) { action(); diagram.focus(); } });
  for (const button of $("explorer-presets").querySelectorAll("button"))
    button.addEventListener("click", () => { if (main) command(() => main.preset(Number(button.dataset.preset))); });

  /*--------------------------------------------------------------------------
  | The box: the canvas follows it at once (by CSS); a new size renders the
  | region anew at the box's device pixels, once the box stays still.
  *--------------------------------------------------------------------------*/
  let boxSeen = null;
  let resizeTimer = 0;
  new ResizeObserver(() => {
    fitToBox();
    const now = boxSize().join("x");
    if (boxSeen === null || now === boxSeen || !main)
      return;
    boxSeen = now;
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => command(() => main.resize(...boxSize())), 150);
  }).observe(box);

  /*--------------------------------------------------------------------------
  | Start: compile, make the page's instance and the workers, then the view
  | in the address or logwide's region at the box's size.
  *--------------------------------------------------------------------------*/
  (async () => {
    try {
      const wasm = await compileModule();
      // The module's script defines createExplorerModule.
      const createModule = new Function(`${moduleScript}\nreturn createExplorerModule;`)();
      main = await explorerModule(createModule, wasm, pictureService);
      palette = main.palette();
      pool = new Pool(wasm, workerCount);
      boxSeen = boxSize().join("x");
      open(typeof window.history.state?.depth === "number" ? window.history.state.depth : 0);
    } catch (error) {
      showMessage(`The explorer cannot start: ${error}`);
    }
  })();
})();
