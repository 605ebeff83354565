// ESLint's settings for the page's scripts and the scripts that drive it in
// the tests and benchmarks (the web.lint test): its recommended rules, an
// unused variable among them, are errors.
import js from "@eslint/js";
import globals from "globals";

export default [
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: "error" },
    rules: { "no-unused-vars": ["error", { args: "after-used", caughtErrors: "all" }] },
  },
  // The explorer's modules, bundled into the page's script and its workers'.
  {
    files: ["web/page/explorer/**/*.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.browser } },
  },
  {
    files: ["web/page/explorer/worker.js"],
    languageOptions: { globals: { ...globals.worker } },
  },
  // The page's classic scripts: the loader's functions and the chosen
  // module (pageModule) are globals of the page.
  {
    files: ["web/page/load_module.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.browser } },
  },
  {
    files: ["web/page/page.js"],
    languageOptions: { sourceType: "script",
                       globals: { ...globals.browser, pageModule: "readonly", chooseModuleBuild: "readonly",
                                  compilePackedWasm: "readonly" } },
  },
  // Node.js scripts, whose functions given to the browser run in the page.
  {
    files: ["tests/web/**/*.mjs", "bench/web/**/*.mjs", "web/tools/**/*.mjs"],
    languageOptions: { sourceType: "module", globals: { ...globals.node, ...globals.browser } },
  },
];
