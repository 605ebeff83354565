// Headless Chromium for the page's tests, benchmark and screenshots:
// Debian's chromium driven by puppeteer-core, and a static file server on
// the loopback interface. Nothing here downloads anything.
//
// Settings (environment):
//   PD_CHROMIUM      the browser (default: chromium on PATH, else /usr/bin/chromium)
//   PD_NODE_MODULES  the folder holding puppeteer-core (node_modules)
import { accessSync, constants, mkdtempSync, rmSync, createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";

export function chromiumPath() {
  if (process.env.PD_CHROMIUM)
    return process.env.PD_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    if (!dir)
      continue;
    const candidate = path.join(dir, "chromium");
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not here
    }
  }
  return "/usr/bin/chromium";
}

export function hasChromium() {
  try {
    accessSync(chromiumPath(), constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

function puppeteer() {
  const modules = process.env.PD_NODE_MODULES;
  if (!modules)
    throw new Error("PD_NODE_MODULES names no folder with puppeteer-core");
  return createRequire(path.join(path.resolve(modules), "resolve.cjs"))("puppeteer-core");
}

// A browser with a fresh profile of its own, removed again by close().
export async function launchBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), "pd-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    // Every page of a test runs at full speed, seen or not.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid?.() === 0)
    args.push("--no-sandbox");
  const browser = await puppeteer().launch({
    executablePath: chromiumPath(),
    ignoreDefaultArgs: true,
    args,
    pipe: true,
    defaultViewport: null,
  });
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

const contentTypes = { ".html": "text/html; charset=utf-8", ".png": "image/png", ".js": "text/javascript" };

// Serves the files of dir (and nothing outside it) on 127.0.0.1:port, port 0
// picking a free one. Resolves to { url, close() }.
export function serveFolder(dir, port = 0) {
  const root = path.resolve(dir);
  const server = createServer((request, response) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(request.url, "http://host").pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = path.join(root, pathname.endsWith("/") ? pathname + "index.html" : pathname);
    const inside = file === root || file.startsWith(root + path.sep);
    let size = -1;
    try {
      size = inside && statSync(file).isFile() ? statSync(file).size : -1;
    } catch {
      size = -1;
    }
    if (request.method !== "GET" || size < 0) {
      response.writeHead(request.method === "GET" ? 404 : 405).end();
      return;
    }
    response.writeHead(200, {
      "Content-Type": contentTypes[path.extname(file)] ?? "application/octet-stream",
      "Content-Length": size,
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}
