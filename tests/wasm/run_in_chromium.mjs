// Runs a test program compiled to WebAssembly (one script, its module
// inside) in a page of headless Chromium, with its output on standard output
// and its exit code as this process's.
//
//   node run_in_chromium.mjs SCRIPT [ARGUMENT ...]
//
// Exit code 77 (skipped) when there is no browser or no puppeteer-core.
// Settings (environment): those of web/tools/chromium.mjs.
import { copyFileSync, existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromiumPath, hasChromium, launchBrowser, serveFolder } from "../../web/tools/chromium.mjs";

const [script, ...args] = process.argv.slice(2);
if (!script) {
  console.error("usage: node run_in_chromium.mjs SCRIPT [ARGUMENT ...]");
  process.exit(2);
}
if (!hasChromium()) {
  console.log(`SKIPPED: no Chromium at ${chromiumPath()} (apt-get install chromium, or set PD_CHROMIUM)`);
  process.exit(77);
}
if (!process.env.PD_NODE_MODULES || !existsSync(path.join(process.env.PD_NODE_MODULES, "puppeteer-core"))) {
  console.log("SKIPPED: no puppeteer-core (PD_NODE_MODULES names no folder with it)");
  process.exit(77);
}

const limit = 550_000;  // ms, within the test's own time-out
const dir = mkdtempSync(path.join(tmpdir(), "pd-wasm-test-"));
copyFileSync(script, path.join(dir, "test.js"));
writeFileSync(path.join(dir, "index.html"), `<!DOCTYPE html>
<meta charset="utf-8">
<script>
  var Module = {
    arguments: ${JSON.stringify(args)},
    print: (line) => console.log(line),
    printErr: (line) => console.log(line),
    onExit: (code) => { window.testExit = code; },
    onAbort: (what) => { console.log("aborted: " + what); window.testExit = 134; },
  };
</script>
<link rel="icon" href="data:,">
<script src="test.js"></script>
`);

const site = await serveFolder(dir);
const { browser, close } = await launchBrowser();
let code = 1;
try {
  const page = await browser.newPage();
  page.on("console", (message) => console.log(message.text()));
  page.on("pageerror", (error) => console.log(`page error: ${error}`));
  await page.goto(site.url);
  await page.waitForFunction(() => window.testExit !== undefined, { timeout: limit, polling: 100 });
  code = await page.evaluate(() => window.testExit);
  console.log(`exit code ${code} in ${await browser.version()}`);
} finally {
  await close();
  await site.close();
  rmSync(dir, { recursive: true, force: true });
}
process.exit(code);
