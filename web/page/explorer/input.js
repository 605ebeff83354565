// The page's input: the pointer, touch, keys, the buttons and the box's
// size, each turned into session calls.
//
// The pointer: the buttons go to the session, which decides what a drag
// does (a left drag zooms to its rectangle, a right or Shift drag pans, a
// short one is a click, with Ctrl the orbit panel); the wheel zooms around
// the pointer. The session gives a zoom's rectangle the diagram's shape
// (so the zoom does not stretch the picture); the page draws the rectangle
// so, and the picture follows a pan.
// Touch: one finger drags to pan (the picture follows), a pinch zooms to
// what it shows, a two-finger drag pans, a double tap zooms in around the
// tap, a finger held still opens the orbit panel.
import { shareLink } from "./files.js";
import { goBack } from "./history.js";
import { showMessage } from "./panels.js";
import { boxSize, fitToBox } from "./picture.js";
import { $, binary64, box, diagram, page } from "./shared.js";
import { command, pointerCall } from "./session.js";

const selection = $("explorer-selection");
const holdMs = 500;
const holdSlack = 8;  // page pixels a held finger may wander
const doubleTapMs = 350;
const doubleTapSlack = 24;  // page pixels between the taps

// The diagram pixel under a point of the page (outside too).
function pixelAt(clientX, clientY) {
  const shown = diagram.getBoundingClientRect();
  return [Math.floor((clientX - shown.left) * diagram.width / shown.width),
          Math.floor((clientY - shown.top) * diagram.height / shown.height)];
}
// The end of a zoom's drag from start towards end (page points) that gives
// the rectangle the diagram's shape, as the session gives it: the larger of
// its two sides, against the diagram's, decides.
function shapedEnd(start, end) {
  const shown = diagram.getBoundingClientRect();
  const aspect = shown.width / shown.height;
  let [dx, dy] = [end[0] - start[0], end[1] - start[1]];
  if (Math.abs(dx) >= Math.abs(dy) * aspect)
    dy = (dy < 0 ? -1 : 1) * Math.abs(dx) / aspect;
  else
    dx = (dx < 0 ? -1 : 1) * Math.abs(dy) * aspect;
  return [start[0] + dx, start[1] + dy];
}

const inside = ([x, y]) => x >= 0 && y >= 0 && x < diagram.width && y < diagram.height;

let drag = null;  // { pan, start: [clientX, clientY], id }
const touches = new Map();  // pointer id -> [clientX, clientY]
let pinch = null;           // { from: [[x, y], [x, y]] } in page coordinates
let hold = null;            // { timer, at: [clientX, clientY] }
let swipe = null;           // one finger: { id, start: [clientX, clientY], panning }
let lastTap = null;         // { at: [clientX, clientY], time }

function showSelection(from, to) {
  const outer = box.getBoundingClientRect();
  Object.assign(selection.style, {
    display: "block", left: `${Math.min(from[0], to[0]) - outer.left}px`,
    top: `${Math.min(from[1], to[1]) - outer.top}px`,
    width: `${Math.abs(to[0] - from[0])}px`, height: `${Math.abs(to[1] - from[1])}px`,
  });
}

function followPan(dx, dy) {
  diagram.style.transform = dx || dy ? `translate(${dx}px, ${dy}px)` : "";
}

function endDrag() {
  drag = null;
  selection.style.display = "none";
  followPan(0, 0);  // before measuring: the canvas is back in its place
}

function cancelHold() {
  if (hold)
    clearTimeout(hold.timer);
  hold = null;
}

function watchPointer() {
  diagram.addEventListener("pointerdown", (event) => {
    diagram.focus();
    const { main } = page;
    if (!main)
      return;
    if (event.pointerType === "touch") {
      touches.set(event.pointerId, [event.clientX, event.clientY]);
      diagram.setPointerCapture(event.pointerId);
      cancelHold();
      if (touches.size === 1) {
        const at = [event.clientX, event.clientY];
        hold = { at, timer: setTimeout(() => {
          hold = null;
          swipe = null;
          command(() => main.openOrbitPanel(...pixelAt(...at)));
        }, holdMs) };
        swipe = { id: event.pointerId, start: at, panning: false };
      } else if (touches.size === 2) {
        swipe = null;
        followPan(0, 0);
        pinch = { from: [...touches.values()].map((p) => [...p]) };
      }
      return;
    }
    if (event.button !== 0 && event.button !== 2)
      return;
    const pan = event.button === 2 || event.shiftKey;
    drag = { pan, start: [event.clientX, event.clientY], id: event.pointerId };
    diagram.setPointerCapture(event.pointerId);
    command(() => main.press(pan ? 1 : 0, ...pixelAt(event.clientX, event.clientY), event.ctrlKey));
    event.preventDefault();
  });

  diagram.addEventListener("pointermove", (event) => {
    if (event.pointerType === "touch") {
      if (touches.has(event.pointerId))
        touches.set(event.pointerId, [event.clientX, event.clientY]);
      if (hold && Math.hypot(event.clientX - hold.at[0], event.clientY - hold.at[1]) > holdSlack)
        cancelHold();
      if (swipe && swipe.id === event.pointerId) {
        const [dx, dy] = [event.clientX - swipe.start[0], event.clientY - swipe.start[1]];
        swipe.panning ||= Math.hypot(dx, dy) > holdSlack;
        if (swipe.panning)
          followPan(dx, dy);
      }
      return;
    }
    const pixel = pixelAt(event.clientX, event.clientY);
    pointerCall(() => page.main.pointAt(inside(pixel) ? pixel : null));
    if (!drag || drag.id !== event.pointerId)
      return;
    pointerCall(() => page.main.dragTo(...pixel));
    if (drag.pan)
      followPan(event.clientX - drag.start[0], event.clientY - drag.start[1]);
    else
      showSelection(drag.start, shapedEnd(drag.start, [event.clientX, event.clientY]));
  });

  diagram.addEventListener("pointerup", (event) => {
    if (event.pointerType === "touch") {
      cancelHold();
      if (swipe && swipe.id === event.pointerId)
        endSwipe(event);
      else
        endTouch(event);
      return;
    }
    if (!drag || drag.id !== event.pointerId)
      return;
    endDrag();
    command(() => page.main.release(...pixelAt(event.clientX, event.clientY)));
  });
  diagram.addEventListener("pointercancel", () => {
    endDrag();
    cancelHold();
    swipe = null;
    touches.clear();
    pinch = null;
    pointerCall(() => page.main.cancelDrag());
  });
  diagram.addEventListener("pointerleave", () => { if (!drag) pointerCall(() => page.main.pointAt(null)); });
  diagram.addEventListener("contextmenu", (event) => event.preventDefault());

  diagram.addEventListener("wheel", (event) => {
    event.preventDefault();
    if (event.deltaY === 0 || !page.main)
      return;
    const [x, y] = pixelAt(event.clientX, event.clientY);
    command(() => page.main.wheel(x, y, event.deltaY < 0 ? 1 : -1));
  }, { passive: false });
}

// One finger's end: a drag pans by the pixels it moved; a tap soon after
// another one near it zooms in around it.
function endSwipe(event) {
  const { start, panning } = swipe;
  swipe = null;
  touches.delete(event.pointerId);
  followPan(0, 0);
  const end = [event.clientX, event.clientY];
  if (panning) {
    lastTap = null;
    const a = pixelAt(...start);
    const b = pixelAt(...end);
    if (a[0] !== b[0] || a[1] !== b[1])
      command(() => page.main.panBy(b[0] - a[0], b[1] - a[1]));
    return;
  }
  const now = performance.now();
  if (lastTap && now - lastTap.time < doubleTapMs &&
      Math.hypot(end[0] - lastTap.at[0], end[1] - lastTap.at[1]) < doubleTapSlack) {
    lastTap = null;
    const [x, y] = pixelAt(...end);
    command(() => page.main.wheel(x, y, 1));
    return;
  }
  lastTap = { at: end, time: now };
}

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
        command(() => page.main.panBy(b[0] - a[0], b[1] - a[1]));
    } else {
      // The page point p now shows what was at m0 + (p - m1) / scale.
      const was = (px, py) => pixelAt(m0[0] + (px - m1[0]) / scale, m0[1] + (py - m1[1]) / scale);
      const from = was(shown.left, shown.top);
      const to = was(shown.right, shown.bottom);
      command(() => page.main.zoomTo(from[0], from[1], to[0] - 1, to[1] - 1));
    }
  }
  touches.delete(event.pointerId);
  if (touches.size < 2)
    pinch = null;
}

// Keys on the page go to the session (its bindings, the help on h, ? and
// F1); Backspace walks the history. The browser keeps the keys that mean
// nothing to the explorer.
const pageLacks = {
  q: "", Q: "",
  m: "The page has no MPFR; d compares with double.", M: "The page has no MPFR; d compares with double.",
  S: "The large export (S) is the desktop explorer's; s saves this picture.",
};

function watchKeys() {
  document.addEventListener("keydown", (event) => {
    if (event.metaKey || event.altKey || (event.ctrlKey && event.key !== "Control") || !page.main)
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
    // The window's keys that the page does not have: the page does not quit,
    // has no MPFR and no large export.
    const missing = pageLacks[event.key];
    if (missing !== undefined) {
      if (missing)
        showMessage(missing);
      return;
    }
    let meant = false;
    command(() => { meant = page.main.key(event.key); });
    if (meant)
      event.preventDefault();
  });
}

function watchButtons() {
  const buttons = {
    "explorer-back": goBack,
    "explorer-home": () => command(() => page.main.home()),
    "explorer-more": () => command(() => page.main.iterations(1)),
    "explorer-fewer": () => command(() => page.main.iterations(-1)),
    "explorer-divergence": () => command(() => page.main.toggleDivergence()),
    "explorer-double": () => command(() => page.main.compare(binary64)),
    "explorer-next": () => command(() => page.main.nextDifference()),
    "explorer-orbit": () => command(() => page.main.toggleOrbitPanel()),
    "explorer-save": () => command(() => page.main.save()),
    "explorer-link": shareLink,
    "explorer-help-button": () => command(() => page.main.showHelp()),
  };
  for (const [id, action] of Object.entries(buttons))
    $(id).addEventListener("click", () => { if (page.main) { action(); diagram.focus(); } });
  // The panels' close controls: a key closes the help; the orbit panel
  // closes as o closes it.
  $("explorer-help").querySelector(".close").addEventListener("click", () => command(() => page.main.key("Escape")));
  $("explorer-orbit-panel").querySelector(".close").addEventListener("click", () => {
    if (!$("explorer-orbit-panel").hidden)
      command(() => page.main.toggleOrbitPanel());
  });
  $("explorer-preset-choice").addEventListener("change", (event) => {
    const index = Number(event.target.value);
    event.target.value = "";
    if (page.main && Number.isInteger(index) && index >= 0)
      command(() => page.main.preset(index));
  });
}

// A button for each of the module's presets, its key (1, 2, ...) as its
// title, and the same in one choice for narrow screens.
export function showPresetButtons(names) {
  const choice = $("explorer-preset-choice");
  const prompt = new Option("Preset", "");
  prompt.disabled = true;
  choice.replaceChildren(prompt, ...names.map((name, index) => new Option(name, String(index))));
  choice.value = "";
  const group = $("explorer-presets");
  group.replaceChildren(...names.map((name, index) => {
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.preset = String(index);
    button.title = String(index + 1);
    button.textContent = name;
    button.addEventListener("click", () => { if (page.main) command(() => page.main.preset(index)); });
    return button;
  }));
}

// The box: the canvas follows it at once (by CSS); a new size renders the
// region anew at the box's device pixels, once the box stays still.
let boxSeen = null;
let resizeTimer = 0;

export function noteBoxSize() { boxSeen = boxSize().join("x"); }

function watchBox() {
  new ResizeObserver(() => {
    fitToBox();
    const now = boxSize().join("x");
    if (boxSeen === null || now === boxSeen || !page.main)
      return;
    boxSeen = now;
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => command(() => page.main.resize(...boxSize())), 150);
  }).observe(box);
}

export function watchInput() {
  watchPointer();
  watchKeys();
  watchButtons();
  watchBox();
}
