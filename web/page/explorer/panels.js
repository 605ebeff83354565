// The page's text: the status lines, the legend, the axes, the messages,
// and the help and the orbit panel over the diagram.
import { highlight } from "./picture.js";
import { $, explorerState } from "./shared.js";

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
  swatch((highlight[0] << 16) | (highlight[1] << 8) | highlight[2], "double differs (the overlay, d)");
  for (const note of notes) {
    const item = document.createElement("small");
    item.textContent = note;
    legend.append(item);
  }
}

// The help and the orbit panel: the session's lines, shown while it has them.
export function showPanel(id, text) {
  const panel = $(id);
  if (panel.textContent !== text)
    panel.textContent = text;
  panel.hidden = text === "";
}
