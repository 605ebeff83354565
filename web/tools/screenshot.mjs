// Takes a picture of the page in headless Chromium once a program's sweep is
// complete, as the README shows it.
//
//   node screenshot.mjs PAGE OUTPUT.png [PROGRAM] [WIDTH HEIGHT]
//
// Needs PD_NODE_MODULES (see chromium.mjs).
import path from "node:path";

import { launchBrowser, serveFolder } from "./chromium.mjs";

const [page, output, program = "logwide", width = "900", height = "640"] = process.argv.slice(2);
if (!page || !output) {
  console.error("usage: node screenshot.mjs PAGE OUTPUT.png [PROGRAM] [WIDTH HEIGHT]");
  process.exit(2);
}

const site = await serveFolder(path.dirname(path.resolve(page)));
const { browser, close } = await launchBrowser();
try {
  const tab = await browser.newPage();
  await tab.setViewport({ width: Number(width), height: Number(height), deviceScaleFactor: 1 });
  await tab.goto(`${site.url}${path.basename(page)}?program=${encodeURIComponent(program)}`);
  await tab.waitForFunction(() => window.periodDiagrams?.state === "waiting", { timeout: 120_000 });
  await tab.screenshot({ path: output });
  console.log(`wrote ${output}`);
} finally {
  await close();
  await site.close();
}
