// Takes a picture of the page in headless Chromium once a program's sweep is
// complete, as the README shows it; with PROGRAM "explorer", the explorer on
// logwide's region zoomed x2 around param 1.74, start 0 (the pointer at 52.7 %, 66.7 %) of the
// diagram, with the double overlay.
//
//   node screenshot.mjs PAGE OUTPUT.png [PROGRAM|explorer] [WIDTH HEIGHT [SCALE [touch]]]
//
// SCALE is the device-pixel ratio (1 by default); touch makes it a phone's
// touch screen. The explorer's introduction is folded, as after a first visit.
//
// Needs PD_NODE_MODULES (see chromium.mjs).
import path from "node:path";

import { launchBrowser, serveFolder } from "./chromium.mjs";

const [page, output, program = "logwide", width = "900", height = "640", scale = "1", touch = ""] =
  process.argv.slice(2);
if (!page || !output) {
  console.error("usage: node screenshot.mjs PAGE OUTPUT.png [PROGRAM] [WIDTH HEIGHT [SCALE [touch]]]");
  process.exit(2);
}

const site = await serveFolder(path.dirname(path.resolve(page)));
const { browser, close } = await launchBrowser();
try {
  const tab = await browser.newPage();
  const phone = touch === "touch";
  await tab.setViewport({ width: Number(width), height: Number(height), deviceScaleFactor: Number(scale),
                          hasTouch: phone, isMobile: phone });
  await tab.evaluateOnNewDocument(() => window.localStorage.setItem("period-diagrams.intro-seen", "1"));
  if (program === "explorer") {
    const idle = () => tab.waitForFunction(() => window.periodDiagrams?.explorer?.state === "idle",
                                           { timeout: 120_000 });
    await tab.goto(`${site.url}${path.basename(page)}`);
    await idle();
    const box = await tab.evaluate(() => {
      const r = document.getElementById("explorer-diagram").getBoundingClientRect();
      return { x: r.left + 0.527 * r.width, y: r.top + 0.667 * r.height };
    });
    if (phone) {
      // A double tap zooms in around the tap.
      for (let tap = 0; tap < 2; ++tap)
        await tab.touchscreen.tap(box.x, box.y);
    } else {
      await tab.mouse.move(box.x, box.y);
      await tab.mouse.wheel({ deltaY: -100 });
    }
    await tab.waitForFunction(() => window.periodDiagrams.explorer.state === "rendering", { timeout: 10_000 })
      .catch(() => {});
    await idle();
    await tab.click("#explorer-double");
    await tab.waitForFunction(() => window.periodDiagrams.explorer.doubleDiffers !== null, { timeout: 120_000 });
    await idle();
  } else {
    await tab.goto(`${site.url}${path.basename(page)}?program=${encodeURIComponent(program)}`);
    await tab.waitForFunction(() => window.periodDiagrams?.state === "waiting", { timeout: 120_000 });
  }
  await tab.screenshot({ path: output });
  console.log(`wrote ${output}`);
} finally {
  await close();
  await site.close();
}
