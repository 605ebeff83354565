// Views in the address: the fragment holds the view, #view= and the view
// file's JSON without spaces, through encodeURIComponent. Each new view is a
// history entry, which holds how deep in the session's history its view is;
// a view from the address is shown at its own size, the canvas scaled to its
// box by CSS alone.
import { guarded } from "./guard.js";
import { showAxes, showMessage } from "./panels.js";
import { abandonRenders, boxSize, showHeldView } from "./picture.js";
import { explorerState, page, pixelBudget } from "./shared.js";
import { command, forgetShownView, refresh } from "./session.js";

const viewPrefix = "#view=";
let depthOffset = 0;  // the history depth of the session's first view

function viewLink(json) {
  const url = new URL(window.location.href);
  url.hash = viewPrefix.slice(1) + encodeURIComponent(json);
  return url.href;
}

// The session shows a new view: the axes and the address follow.
export function showNewView(json) {
  explorerState.view = JSON.parse(json);
  showAxes(explorerState.view);
  const depth = depthOffset + page.main.depth();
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

const sizeOf = (json) => { const v = JSON.parse(json); return [v.width, v.height]; };

// Starts the session on the view in the address, else on logwide's region
// at the box's size; depth is the history entry's.
export function open(depth) {
  guarded(() => openAddress(depth));
}

// The width and height a view file's text claims, or null.
function claimedSize(json) {
  try {
    const { width, height } = JSON.parse(json);
    return Number.isFinite(width) && Number.isFinite(height) ? [width, height] : null;
  } catch {
    return null;
  }
}

function openAddress(depth) {
  const { main } = page;
  abandonRenders();
  page.heldView = null;
  depthOffset = depth;
  forgetShownView();
  const json = viewInAddress();
  let problem = null;
  const size = json === null ? null : claimedSize(json);
  if (size !== null && size[0] * size[1] > pixelBudget) {
    problem = `it has ${size[0]} x ${size[1]} pixels, more than the ${pixelBudget.toLocaleString("en-US")} ` +
              `(${Math.sqrt(pixelBudget)} x ${Math.sqrt(pixelBudget)}) the page draws`;
  } else if (json !== null) {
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

// Back and Forward of the browser walk the session's history where they
// can, else start it anew from the entry's view.
export function watchHistory() {
  window.addEventListener("popstate", (event) => guarded(() => {
    const { main } = page;
    if (!main)
      return;
    const depth = event.state?.depth;
    const current = depthOffset + main.depth();
    if (!page.heldView && typeof depth === "number" && depth >= depthOffset && depth < current) {
      for (let k = depth; k < current; ++k)
        main.back();
      refresh();
      return;
    }
    // Forward: the views Back left, while the session still holds them.
    if (!page.heldView && typeof depth === "number" && depth > current) {
      let reached = current;
      while (reached < depth && main.forward())
        ++reached;
      if (reached === depth) {
        refresh();
        return;
      }
    }
    openAddress(typeof depth === "number" ? depth : 0);
  }));
}

export function goBack() {
  if (!page.main)
    return;
  if (!page.heldView && depthOffset + page.main.depth() > 0)
    window.history.back();
  else
    command(() => page.main.back());  // the session says there is nothing to go back to
}
