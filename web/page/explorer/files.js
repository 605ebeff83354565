// Saving and links: the session's saved pictures and bookmarked views as
// downloads, and the link to the view.
import { showMessage, touchScreen } from "./panels.js";
import { diagram, explorerState, page } from "./shared.js";

let savesSeen = 0;
let bookmarksSeen = 0;

// The files of every save and bookmark the session made since the last
// look.
export function saveFiles() {
  const { main } = page;
  if (main.saves() !== savesSeen) {
    savesSeen = main.saves();
    download(main.savedView(), explorerState.view, true);
  }
  if (main.bookmarks() !== bookmarksSeen) {
    bookmarksSeen = main.bookmarks();
    download(main.savedView(), explorerState.view, false);
  }
}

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

// The link to the view: on a touch screen through the system's share sheet
// where the browser has one, else copied.
export async function shareLink() {
  const link = window.location.href;
  if (touchScreen && typeof navigator.share === "function") {
    try {
      await navigator.share({ title: document.title, url: link });
      showMessage("The link to this view is shared.");
      return;
    } catch (error) {
      if (error?.name === "AbortError")
        return;  // the sheet was closed
    }
  }
  try {
    await navigator.clipboard.writeText(link);
    showMessage("The link to this view is copied.");
  } catch {
    showMessage(`The link to this view: ${link}`);
  }
}
