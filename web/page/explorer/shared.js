// What the explorer's parts share: the page's elements, the number of
// workers, the state the page shows for automation and the module's
// instance on the page's thread.
//
// For automation, window.periodDiagrams.explorer holds
//   state          "rendering", "idle", or "error" from a failure inside the
//                  module until the page has started again on logwide's region
//   view           the current view file's object (null before the first)
//   renderMs       the last complete render's time in milliseconds
//   firstRenderMs  the first render's, from the page's start
//   workers        the number of workers
//   doubleDiffers  after d, the pixels where double differs; otherwise null
//   orbit          while the orbit panel is open, the explanation of its pixel
//                  (both pictures' grid points, orbits, colours and the cause,
//                  as sweep-render --orbit --json prints it); otherwise null
//   message        the last message shown (a refused view, a failure), or ""
//   pixelBudget    the most pixels a view may have on the page
//   startup        milliseconds to the steps of the page's start: {script (from
//                  the navigation to this script), then from the script:
//                  compiled (the module), session (the page's instance),
//                  workers (every worker's instance), firstRange (the first
//                  range's columns)}
// The diagram canvas (id explorer-diagram) holds exactly the view's pixels.
//
// ?workers=N (1..64) sets the number of workers; by default one per
// logical processor (navigator.hardwareConcurrency). ?range-columns=N
// (1..16384) makes the ranges the workers take N columns wide.

export const $ = (id) => document.getElementById(id);

export const pageStart = performance.now();

export const box = $("explorer-box");
export const diagram = $("explorer-diagram");

// The number types of a picture, as the module numbers them.
export const real48 = 0;
export const binary64 = 1;
export const mpfr = 2;

export const highlight = 0xFF8000;  // the session's mark, none of the sixteen colours

export const workerCount = (() => {
  const asked = Number.parseInt(new URLSearchParams(window.location.search).get("workers") ?? "", 10);
  if (Number.isInteger(asked) && asked >= 1 && asked <= 64)
    return asked;
  return Math.max(1, Math.min(64, navigator.hardwareConcurrency || 4));
})();

// The most pixels a view may have here: a picture costs the page's instance
// and each worker some bytes a pixel, twice over while one replaces another,
// which within a tab's memory leaves room for 4096 x 4096.
export const pixelBudget = 4096 * 4096;

export const rangeColumns = (() => {
  const asked = Number.parseInt(new URLSearchParams(window.location.search).get("range-columns") ?? "", 10);
  return Number.isInteger(asked) && asked >= 1 && asked <= 16384 ? asked : null;
})();

export const explorerState = { state: "rendering", view: null, renderMs: null, firstRenderMs: null,
                               workers: workerCount, doubleDiffers: null, orbit: null, message: "", pixelBudget,
                               startup: { script: pageStart, compiled: null, session: null, workers: null,
                                          firstRange: null } };

// Notes the time of a step of the page's start, the first time only.
export function startupStep(step) {
  explorerState.startup[step] ??= performance.now() - pageStart;
}

// What the parts change as the page goes: the page's own instance of the
// module (running the session; null until it starts), the workers, and the
// view shown as it is while one is (see showHeldView).
export const page = {
  main: null,
  pool: null,
  heldView: null,  // { json, width, height }
  // Starts the page again, with a new instance, on logwide's region after a
  // failure inside the module (set by main.js).
  restart: null,
};

// What a part calls in a part that imports it, set by main.js before the
// page starts: the session's refresh and queueRefresh (session.js), which
// the pictures call as their columns come, and showNewView (history.js),
// which the session calls with each new view. So every import points one
// way, from main.js down to this file.
export const hooks = {
  refresh: null,
  queueRefresh: null,
  showNewView: null,
};

// (Where the page's script started.)
