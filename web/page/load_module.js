// Chooses the build of the page's module that this browser runs: the build
// for SIMD128 where the engine validates a function with a SIMD128
// instruction, the portable build otherwise. Each build is a function that
// runs its module's script and returns what the page needs of it (its
// factory, its WebAssembly); only the chosen one runs.
// chooseModuleBuild.chosen then names it ("simd128" or "portable").
"use strict";
/* exported chooseModuleBuild, compilePackedWasm */

function chooseModuleBuild(builds) {
  // (module (func (result v128) i32.const 0 i8x16.splat))
  const simd128Probe = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // types: () -> v128
    0x03, 0x02, 0x01, 0x00,                          // functions: one of type 0
    0x0a, 0x08, 0x01, 0x06, 0x00,                    // code: one body of 6 bytes, no locals
    0x41, 0x00,                                      //   i32.const 0
    0xfd, 0x0f,                                      //   i8x16.splat
    0x0b,                                            //   end
  ]);
  let simd128 = false;
  try {
    simd128 = typeof WebAssembly === "object" && WebAssembly.validate(simd128Probe);
  } catch {
    // an engine that cannot even look at it has no SIMD128
  }
  chooseModuleBuild.chosen = simd128 ? "simd128" : "portable";
  return builds[chooseModuleBuild.chosen]();
}

// The WebAssembly module from its text in the page (gzip, then base64).
async function compilePackedWasm(base64) {
  const text = atob(base64);
  const packed = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i)
    packed[i] = text.charCodeAt(i);
  const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream("gzip"));
  return WebAssembly.compile(await new Response(stream).arrayBuffer());
}
