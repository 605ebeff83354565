// The diagram: the session's pictures, each rendered by the workers from its
// view file's JSON, colour indices painted into the canvas's pixels. While
// the Real48 picture renders, its columns go on the diagram as they come,
// over the old picture moved and scaled; every picture's columns go back
// into the session. Once the session has its picture, the diagram shows
// what the session composes (a comparison's marks on the dimmed picture,
// the orbit panel's crosshair), as the window does, column range by column
// range as the session marks them changed.
import { Render } from "./pool.js";
import { guarded } from "./guard.js";
import { showMessage } from "./panels.js";
import { $, box, diagram, explorerState, hooks, page, pageStart, pixelBudget, rangeColumns, real48, mpfr,
         startupStep, workerCount } from "./shared.js";

const context = diagram.getContext("2d", { alpha: false });
const maxSide = 16384;

let palette = [];  // 0xRRGGBB by colour index
const renders = new Set();  // in progress

export function setPalette(colours) { palette = colours; }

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

// The canvas at the view's size, shown as large as the box allows, keeping
// the view's shape, centred; the scaling is CSS alone.
function place(width, height) {
  if (diagram.width !== width || diagram.height !== height) {
    diagram.width = width;
    diagram.height = height;
  }
  fitToBox();
}

export function fitToBox() {
  const scale = Math.min(box.clientWidth / diagram.width, box.clientHeight / diagram.height);
  const w = diagram.width * scale;
  const h = diagram.height * scale;
  diagram.style.width = `${w}px`;
  diagram.style.height = `${h}px`;
  diagram.style.left = `${(box.clientWidth - w) / 2}px`;
  diagram.style.top = `${(box.clientHeight - h) / 2}px`;
}

// The box's size in device pixels, within the views' limits and, scaled
// down keeping its shape where it has more, the page's pixel budget.
export function boxSize() {
  const budget = Math.min(1, Math.sqrt(pixelBudget / (box.clientWidth * box.clientHeight *
                                                       (window.devicePixelRatio || 1) ** 2)));
  const ratio = (window.devicePixelRatio || 1) * budget;
  const side = (css) => Math.max(1, Math.min(maxSide, Math.floor(css * ratio)));
  return [side(box.clientWidth), side(box.clientHeight)];
}

export function abandonRenders() {
  for (const render of renders)
    render.abandoned = true;
  renders.clear();
  page.pool?.cancel();
  rangesDue = 0;
  showProgress();
}

// Renders a view file's JSON in a number type; onRange sees each range
// as it comes. Resolves to the render once complete, failed or abandoned.
function renderJson(json, type, mark, onRange) {
  const { main } = page;
  const problem = main.loadView(json);
  if (problem !== null)
    return Promise.resolve({ abandoned: false, failure: null, problem });
  const { width, height } = main.viewSize();
  const render = new Render({ json, type, mark, width, height, splits: main.splits(type), workers: workerCount,
                              rangeColumns, onRange });
  render.started = performance.now();
  if (type === real48) {
    rangesDue = render.ranges.length;
    rangesDone = 0;
    showProgress();
  }
  renders.add(render);
  page.pool.start(render);
  return render.done.then(() => {
    renders.delete(render);
    return render;
  });
}

// A range's columns replace what the diagram showed there (the columns of
// its range that the sweep does not draw become black).
function showDiagramRange(render, answer) {
  const [x0, x1] = answer.range ?? [answer.left, answer.right];
  context.fillStyle = "#000";
  context.fillRect(x0, 0, x1 - x0, render.height);
  paint(context, answer.pixels, answer.left, 0, answer.right - answer.left, render.height);
  rangesDone += 1;
  showProgress();
  startupStep("firstRange");
}

// The progress bar while the diagram's render runs.
let rangesDone = 0;
let rangesDue = 0;

function showProgress() {
  const bar = $("explorer-busy");
  bar.hidden = rangesDue === 0 || rangesDone >= rangesDue;
  bar.value = rangesDue === 0 ? 0 : rangesDone / rangesDue;
}

// Where the picture of view from lies in the picture of view to, in to's
// pixels, from their readings (near enough to show the old picture moved
// and scaled until the new one replaces it), or null.
function placeOf(from, to) {
  if (!from || !to || from.map !== to.map)
    return null;
  const [a, b, c, d] = [...from.reading.param, ...from.reading.start].map(Number);
  const [a2, b2, c2, d2] = [...to.reading.param, ...to.reading.start].map(Number);
  const place = { left: (a - a2) / (b2 - a2) * to.width, width: (b - a) / (b2 - a2) * to.width,
                  top: (d2 - d) / (d2 - c2) * to.height, height: (d - c) / (d2 - c2) * to.height };
  return Object.values(place).every(Number.isFinite) && place.width > 0 && place.height > 0 ? place : null;
}

// The diagram at the new view's size, showing the old picture where the
// view shows the same region (moved and scaled as the view moved), black
// elsewhere, until the new columns replace it.
function keepOldPicture(view) {
  const place = placeOf(explorerState.view, view);
  let old = null;
  if (place && diagram.width > 1 && diagram.height > 1) {
    old = document.createElement("canvas");
    old.width = diagram.width;
    old.height = diagram.height;
    old.getContext("2d").drawImage(diagram, 0, 0);
  }
  clearDiagram(view.width, view.height);
  if (old) {
    context.imageSmoothingEnabled = false;
    context.drawImage(old, place.left, place.top, place.width, place.height);
  }
}

function clearDiagram(width, height) {
  place(width, height);
  context.fillStyle = "#000";
  context.fillRect(0, 0, width, height);
  explorerState.doubleDiffers = null;
}

// The session's side of the page (pdPage): its pictures to compute.
export const pictureService = {
  submit(id, type, json) {
    const { main } = page;
    abandonRenders();
    if (type === mpfr) {
      queueMicrotask(() => guarded(() => {
        main.pictureFinish(id, "the page has no MPFR; d compares with double", 0, 0, 0);
        hooks.refresh();
      }));
      return;
    }
    const view = JSON.parse(json);
    if (type === real48)
      keepOldPicture(view);
    // Started once the session's call has returned.
    queueMicrotask(() => guarded(() => {
      renderJson(json, type, true, (render, answer) => guarded(() => {
        if (render.abandoned || page.main !== main)
          return;
        if (type === real48)
          showDiagramRange(render, answer);
        if (answer.right > answer.left && !main.pictureColumns(id, answer.left, answer.right, answer.pixels))
          render.abandoned = true;
        hooks.queueRefresh();
      })).then((render) => guarded(() => {
        if (render.abandoned || page.main !== main)
          return;
        const error = render.failure?.message ?? render.problem ?? "";
        const elapsed = performance.now() - (render.started ?? performance.now());
        main.pictureFinish(id, error, elapsed, workerCount, render.overflowed ?? 0);
        if (type === real48 && !error) {
          explorerState.renderMs = elapsed;
          if (explorerState.firstRenderMs === null)
            explorerState.firstRenderMs = performance.now() - pageStart;
        }
        hooks.refresh();
      }));
    }));
  },
  cancelAll() { abandonRenders(); },
};

// A view shown as it is: a link's view that is not its region's own view
// (a program's picture with its label). The session takes over from its
// region at the first command.
export function showHeldView(json) {
  const { main } = page;
  const view = JSON.parse(json);
  page.heldView = { json, width: view.width, height: view.height };
  explorerState.view = view;
  clearDiagram(view.width, view.height);
  const began = performance.now();
  renderJson(json, real48, false, (render, answer) => { if (!render.abandoned) showDiagramRange(render, answer); })
    .then((render) => guarded(() => {
      if (render.abandoned || page.heldView?.json !== json || page.main !== main)
        return;
      const failure = render.failure?.message ?? render.problem ?? "";
      const label = failure ? null : main.label();
      if (label)
        paint(context, label.pixels, label.left, label.top, label.right - label.left, label.bottom - label.top);
      explorerState.renderMs = performance.now() - began;
      if (explorerState.firstRenderMs === null)
        explorerState.firstRenderMs = performance.now() - pageStart;
      $("explorer-progress").textContent = failure ||
        `rendered in ${explorerState.renderMs.toFixed(0)} ms on ${workerCount} ` +
        `${workerCount === 1 ? "worker" : "workers"}; shown as the view file draws it`;
      if (failure)
        showMessage(failure);
      explorerState.state = "idle";
    }));
}

// The columns of the session's composed diagram that changed, once the
// session is no longer rendering (while it is, the workers' columns show).
export function showComposed(busy) {
  const { main } = page;
  if (busy)
    return;
  const damage = main.takeDamage();
  if (damage === null)
    return;
  const { width, height } = main.sessionSize();
  if (width !== diagram.width || height !== diagram.height)
    return;
  const rgba = main.diagramRgba(damage.first, damage.last);
  if (rgba !== null)
    context.putImageData(new ImageData(rgba, damage.last - damage.first + 1, height), damage.first, 0);
}

// The count of the comparison's differing pixels (marks: 1 where double
// differs), or null without one.
export function noteComparison(marks) {
  explorerState.doubleDiffers = marks === null ? null : marks.reduce((n, m) => n + (m !== 0 ? 1 : 0), 0);
}
