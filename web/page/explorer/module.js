// An instance of the explorer's module (web/explorer/*_module.cpp), made
// from its factory and its compiled WebAssembly, on the page's thread and in
// every worker. Its functions are the module's own, bound by name; their
// results are objects with named fields. pdPage, for the page's own
// instance, receives the session's pictures to compute.

export function explorerModule(createModule, wasm, pdPage = null) {
  return createModule({
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance));
      return {};
    },
    pdPage,
  });
}
