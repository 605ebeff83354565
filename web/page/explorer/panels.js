// The page's text: the status lines, the legend, the axes, the messages,
// and the help and the orbit panel over the diagram.
import { $, box, diagram, explorerState, highlight } from "./shared.js";

const colourText = (c) => `#${c.toString(16).padStart(6, "0")}`;

// The page's own message (a view refused from the address, a link
// copied), shown until the next command, before the session's.
let pageMessage = "";
let sessionMessage = "";

export function showMessage(line) {
  pageMessage = line;
  showMessages();
}

export function clearPageMessage() { pageMessage = ""; }

function showMessages() {
  const line = [pageMessage, sessionMessage].filter((t) => t).join("  ");
  explorerState.message = line;
  $("explorer-message").textContent = line;
}

// The session's lines: pointer, param, start, where and progress, the
// comparison's count, a message; its legend and notes.
export function showStatus(status) {
  const ids = ["explorer-pointer", "explorer-param", "explorer-start", "explorer-progress", "explorer-comparison"];
  ids.forEach((id, i) => { $(id).textContent = status.lines[i]?.text ?? ""; });
  sessionMessage = status.lines[ids.length]?.text ?? "";
  showMessages();
  showLegend(status.legend, status.notes);
}

export function showAxes(view) {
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
  swatch(highlight, "double differs (marked, d)");
  for (const note of notes) {
    const item = document.createElement("small");
    item.textContent = note;
    legend.append(item);
  }
}

// The axes' ticks (from ticks(scale), the session's at a scale) beside the
// diagram, where its canvas is shown: each label an element of class
// axis-tick, the param's below, the start's left of it.
let ticksShown = "";

export function showTicks(ticks) {
  const shown = diagram.getBoundingClientRect();
  const outer = box.getBoundingClientRect();
  if (shown.width === 0 || shown.height === 0)
    return;
  const scale = Math.max(1, Math.round(diagram.width / shown.width));
  const key = JSON.stringify([shown.left - outer.left, shown.top - outer.top, shown.width, shown.height,
                              diagram.width, diagram.height, scale]);
  const all = ticks(scale);
  const joined = key + JSON.stringify(all);
  if (joined === ticksShown)
    return;
  ticksShown = joined;
  const place = (axis, list, along, offset, cssPerPixel, extent) => {
    $(axis).replaceChildren(...list.flatMap((tick) => {
      const at = offset + (tick.pixel + 0.5) * cssPerPixel;
      if (at < 0 || at > extent)
        return [];
      const label = document.createElement("span");
      label.className = "axis-tick";
      label.style[along] = `${at}px`;
      label.textContent = tick.label;
      return [label];
    }));
  };
  place("explorer-param-axis", all.param, "left", shown.left - outer.left, shown.width / diagram.width, outer.width);
  place("explorer-start-axis", all.start, "top", shown.top - outer.top, shown.height / diagram.height, outer.height);
}

// Where the pointer is a finger, the help lists the gestures.
export const touchScreen = window.matchMedia("(pointer: coarse)").matches;

const gestureLines = [
  "one finger    drag to pan",
  "two fingers   pinch to zoom, drag to pan",
  "double tap    zoom x2 in around the tap",
  "hold          the orbit panel of the pixel under the finger",
  "",
];

// The help: the session's lines, shown while it has them, with its close
// control (on a touch screen the gestures first).
export function showHelpPanel(text) {
  const panel = $("explorer-help");
  const shown = touchScreen && text ? `${gestureLines.join("\n")}\n${text}` : text;
  const lines = $("explorer-help-text");
  if (lines.textContent !== shown)
    lines.textContent = shown;
  panel.hidden = text === "";
  $("explorer-box").classList.toggle("two-panels", !$("explorer-help").hidden && !$("explorer-orbit-panel").hidden);
}

// The orbit panel: the session's explanation of its pixel, Real48 and
// double side by side, the row that stands out highlighted; placed inside
// the diagram away from the pixel (pixel: {x, y} in view pixels, or null
// while the panel is closed).
export function showOrbitPanel(lines, pixel) {
  const panel = $("explorer-orbit-panel");
  $("explorer-orbit-text").replaceChildren(...lines.map((line) => {
    const item = document.createElement("span");
    item.textContent = `${line.text}\n`;
    if (line.highlighted)
      item.className = "highlighted";
    return item;
  }));
  panel.hidden = lines.length === 0;
  if (pixel) {
    const right = pixel.x < diagram.width / 2;  // the pixel on the left: the panel on the right
    const low = pixel.y < diagram.height / 2 && $("explorer-help").hidden;
    Object.assign(panel.style, { left: right ? "auto" : "0.5em", right: right ? "0.5em" : "auto",
                                 top: low ? "auto" : "0.5em", bottom: low ? "0.5em" : "auto" });
  }
  $("explorer-box").classList.toggle("two-panels", !$("explorer-help").hidden && !panel.hidden);
}

// The introduction: shown at the first visit, then folded into its
// control ("What is this?"), which shows it again.
export function foldIntroduction() {
  const intro = $("intro");
  const about = $("explorer-about");
  let seen = false;
  try {
    seen = window.localStorage.getItem("period-diagrams.intro-seen") === "1";
    window.localStorage.setItem("period-diagrams.intro-seen", "1");
  } catch {
    // Without storage the introduction stays; its control still folds it.
  }
  const show = (open) => {
    intro.hidden = !open;
    about.setAttribute("aria-expanded", String(open));
  };
  show(!seen);
  about.addEventListener("click", () => show(intro.hidden));
}
