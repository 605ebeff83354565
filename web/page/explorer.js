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
  function explorerModule(createModule, wasm) {
    return createModule({
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance));
        return {};
      },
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
        kernel: () => text(m._pd_kernel_name()),
        palette: () => Array.from(new Uint32Array(m.HEAPU32.buffer, m._pd_palette(), 16)),
        // { status, message, left, right, failure: [param, start] indices, pixels }
        render: (type, x0, x1) => {
          const status = m._pd_render(type, x0, x1);
          const [, failColumn, failRow, left, right] = results();
          const height = m._pd_view_height();
          const start = m._pd_pixels();
          return { status, message: status === 0 ? "" : text(m._pd_message()), left, right,
                   failure: status === 1 ? [failColumn, failRow] : null,
                   pixels: m.HEAPU8.slice(start, start + (right - left) * height) };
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
      const out = problem === null ? calls.render(job.type, job.x0, job.x1)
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
        worker.postMessage({ id, json: item.render.json, type: item.render.type, x0: item.range[0],
                             x1: item.range[1] });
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
  | One render of the current view in one number type (0: Real48, 1: the
  | browser's double): its ranges, the pixels as they come (colour indices,
  | row-major) and the first failure in sweep order.
  *--------------------------------------------------------------------------*/
  const real48 = 0;
  const binary64 = 1;

  class Render {
    constructor(json, type, width, height, splits, onRange) {
      this.json = json;
      this.type = type;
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
  | The page's text: status, legend, axes, messages.
  *--------------------------------------------------------------------------*/
  const withThousands = (n) => n.toLocaleString("en-US");

  function showMessage(line) {
    state.message = line;
    $("explorer-message").textContent = line;
  }

  function showView(view) {
    const [a, b] = view.reading.param;
    const [c, d] = view.reading.start;
    const divergence = view.divergence_colour === null ? "off" : `colour ${view.divergence_colour}`;
    $("explorer-region").textContent =
      `${view.map} map, param ${a} .. ${b}, start ${c} .. ${d}; ${view.iterations} iterations, ` +
      `divergence ${divergence}; ${view.width} x ${view.height} pixels`;
    $("explorer-axes").textContent = `param ${a} \u2192 ${b} (left to right)\nstart ${c} \u2192 ${d} (bottom to top)`;
  }

  function showLegend() {
    const legend = $("explorer-legend");
    legend.replaceChildren();
    const swatch = (colour, text) => {
      const item = document.createElement("span");
      item.style.setProperty("--swatch", `#${colour.toString(16).padStart(6, "0")}`);
      item.textContent = text;
      legend.append(item);
    };
    for (let k = 1; k <= 15; ++k)
      swatch(palette[k], k === 15 ? "15, 30, ..." : String(k));
    swatch(0, "no crossing");
    swatch((highlight[0] << 16) | (highlight[1] << 8) | highlight[2], "double differs");
  }

  /*--------------------------------------------------------------------------
  | Rendering the current view: the exact picture, then, with the double
  | overlay on, the same view swept in double and the pixels that differ.
  *--------------------------------------------------------------------------*/
  let main = null;     // the page's own instance of the module
  let pool = null;
  let current = null;  // the render in progress
  let exact = null;    // the complete exact render of the current view
  let showDouble = false;
  const pageStart = performance.now();

  function abandon() {
    if (current)
      current.abandoned = true;
    current = null;
    pool.cancel();
  }

  async function renderView() {
    abandon();
    const json = main.viewJson();
    const view = JSON.parse(json);
    const [width, height] = main.size();
    state.view = view;
    state.state = "rendering";
    state.doubleDiffers = null;
    exact = null;
    showView(view);
    place(width, height);
    overlayContext.clearRect(0, 0, width, height);
    $("explorer-comparison").textContent = showDouble ? "double: waiting for the picture" : "";
    $("explorer-progress").textContent = `rendering on ${workerCount} workers`;
    const began = performance.now();
    const render = new Render(json, real48, width, height, main.splits(real48), (r, answer) => {
      paint(context, answer.pixels, answer.left, 0, answer.right - answer.left, r.height);
    });
    current = render;
    context.fillStyle = "#000";
    context.fillRect(0, 0, width, height);
    pool.start(render);
    await render.done;
    if (render.abandoned)
      return;
    const failure = render.failure?.message ?? render.problem;
    if (!failure) {
      const label = main.label();
      if (label) {
        paint(context, label.pixels, label.left, label.top, label.right - label.left, label.bottom - label.top);
        for (let y = label.top; y < label.bottom; ++y)
          render.indices.set(label.pixels.subarray((y - label.top) * (label.right - label.left),
                                                   (y - label.top + 1) * (label.right - label.left)),
                             y * width + label.left);
      }
    }
    const elapsed = performance.now() - began;
    state.renderMs = elapsed;
    if (state.firstRenderMs === null)
      state.firstRenderMs = performance.now() - pageStart;
    $("explorer-progress").textContent = failure
      ? `stopped: ${failure}`
      : `rendered in ${elapsed.toFixed(0)} ms on ${workerCount} workers (${main.kernel()} kernel)`;
    if (failure)
      showMessage(failure);
    exact = render;
    current = null;
    if (showDouble && !failure)
      await compareWithDouble(render);
    if (exact === render)
      state.state = "idle";
  }

  async function compareWithDouble(reference) {
    $("explorer-comparison").textContent = "double: sweeping the same view in double";
    const render = new Render(reference.json, binary64, reference.width, reference.height, main.splits(binary64),
                              () => {});
    current = render;
    pool.start(render);
    await render.done;
    if (render.abandoned || exact !== reference)
      return;
    current = null;
    if (render.problem) {
      $("explorer-comparison").textContent = `double: ${render.problem}`;
      return;
    }
    const { width, height } = reference;
    const image = overlayContext.createImageData(width, height);
    let differs = 0;
    for (let i = 0; i < width * height; ++i) {
      if (render.indices[i] !== reference.indices[i]) {
        ++differs;
        image.data.set(highlight, 4 * i);
        image.data[4 * i + 3] = 0xFF;
      }
    }
    overlayContext.putImageData(image, 0, 0);
    state.doubleDiffers = differs;
    $("explorer-comparison").textContent =
      `double differs in ${withThousands(differs)} of ${withThousands(width * height)} pixels ` +
      "(the page has no MPFR comparison)";
  }

  /*--------------------------------------------------------------------------
  | Views in the address.
  *--------------------------------------------------------------------------*/
  const viewPrefix = "#view=";

  function viewLink() {
    const url = new URL(window.location.href);
    url.hash = viewPrefix.slice(1) + encodeURIComponent(main.viewJson());
    return url.href;
  }

  // Makes the view in the address current: true when there is one that
  // can be shown; otherwise the message says why not.
  function viewFromAddress() {
    const hash = window.location.hash;
    if (!hash.startsWith(viewPrefix))
      return false;
    let json;
    try {
      json = decodeURIComponent(hash.slice(viewPrefix.length));
    } catch {
      showMessage("The view in the address is not valid text; showing logwide's region instead.");
      return false;
    }
    const problem = main.loadView(json);
    if (problem !== null) {
      showMessage(`The view in the address cannot be shown (${problem}); showing logwide's region instead.`);
      return false;
    }
    return true;
  }

  function remember(replace) {
    const link = viewLink();
    if (link === window.location.href)
      return;
    try {
      if (replace)
        window.history.replaceState(null, "", link);
      else
        window.history.pushState(null, "", link);
    } catch {
      // Some hosts refuse a changed address; the view does not depend on it.
    }
  }

  function showPresetRegion(index, replace) {
    const [width, height] = boxSize();
    const problem = main.loadPresetRegion(index, width, height);
    if (problem !== null) {
      showMessage(`${presetNames[index]}: ${problem}`);
      return;
    }
    remember(replace);
    renderView();
  }

  /*--------------------------------------------------------------------------
  | Controls.
  *--------------------------------------------------------------------------*/
  function toggleDouble() {
    showDouble = !showDouble;
    $("explorer-double").setAttribute("aria-pressed", String(showDouble));
    if (!showDouble) {
      overlayContext.clearRect(0, 0, overlay.width, overlay.height);
      state.doubleDiffers = null;
      $("explorer-comparison").textContent = "";
      return;
    }
    if (exact) {
      state.state = "rendering";
      const reference = exact;
      compareWithDouble(reference).then(() => {
        if (exact === reference && current === null)
          state.state = "idle";
      });
    }
  }

  function download(name, blob) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10_000);
  }

  function save() {
    const view = state.view;
    if (!view || !exact)
      return;
    const name = `period-explorer-${view.map}-${view.width}x${view.height}`;
    diagram.toBlob((png) => download(`${name}.png`, png), "image/png");
    download(`${name}.json`, new Blob([JSON.stringify(view, null, 2) + "\n"], { type: "application/json" }));
    showMessage(`saved ${name}.png and ${name}.json`);
  }

  async function copyLink() {
    const link = viewLink();
    try {
      await navigator.clipboard.writeText(link);
      showMessage("The link to this view is copied.");
    } catch {
      showMessage(`The link to this view: ${link}`);
    }
  }

  $("explorer-double").addEventListener("click", toggleDouble);
  $("explorer-save").addEventListener("click", save);
  $("explorer-link").addEventListener("click", copyLink);
  for (const button of $("explorer-presets").querySelectorAll("button"))
    button.addEventListener("click", () => showPresetRegion(Number(button.dataset.preset), false));
  $("explorer-home").addEventListener("click", () => showPresetRegion(0, false));
  $("explorer-back").addEventListener("click", () => window.history.back());

  diagram.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey)
      return;
    const digit = "123456".indexOf(event.key);
    if (digit >= 0)
      showPresetRegion(digit, false);
    else if (event.key === "d")
      toggleDouble();
    else if (event.key === "s")
      save();
    else if (event.key === "Home")
      showPresetRegion(0, false);
    else if (event.key === "Backspace")
      window.history.back();
    else
      return;
    event.preventDefault();
  });
  diagram.addEventListener("pointerdown", () => diagram.focus());

  window.addEventListener("popstate", () => {
    if (viewFromAddress())
      renderView();
  });
  new ResizeObserver(() => { if (main) fitToBox(); }).observe(box);

  /*--------------------------------------------------------------------------
  | Start: compile, make the page's instance and the workers, then the view
  | in the address or logwide's region at the box's size.
  *--------------------------------------------------------------------------*/
  (async () => {
    try {
      const wasm = await compileModule();
      // The module's script defines createExplorerModule.
      const createModule = new Function(`${moduleScript}\nreturn createExplorerModule;`)();
      main = await explorerModule(createModule, wasm);
      palette = main.palette();
      showLegend();
      pool = new Pool(wasm, workerCount);
      if (viewFromAddress()) {
        renderView();
      } else {
        showPresetRegion(0, true);
      }
    } catch (error) {
      showMessage(`The explorer cannot start: ${error}`);
    }
  })();
})();
