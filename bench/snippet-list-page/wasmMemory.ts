// Loaded before anything else on the benchmark page: keeps the WebAssembly memories the page
// creates, so the engine's heap (page cache included) can be read off.
const memories = new Set<WebAssembly.Memory>();

function remember(imports: WebAssembly.Imports | undefined, instance: WebAssembly.Instance): void {
  for (const value of Object.values(instance.exports))
    if (value instanceof WebAssembly.Memory) memories.add(value);
  for (const module of Object.values(imports ?? {}))
    for (const value of Object.values(module))
      if (value instanceof WebAssembly.Memory) memories.add(value);
}

const instantiate = WebAssembly.instantiate.bind(WebAssembly);
WebAssembly.instantiate = (async (
  source: BufferSource | WebAssembly.Module,
  imports?: WebAssembly.Imports,
) => {
  const result = await instantiate(source as BufferSource, imports);
  remember(imports, 'instance' in result ? result.instance : (result as WebAssembly.Instance));
  return result;
}) as typeof WebAssembly.instantiate;

const instantiateStreaming = WebAssembly.instantiateStreaming.bind(WebAssembly);
WebAssembly.instantiateStreaming = async (source, imports) => {
  const result = await instantiateStreaming(source, imports);
  remember(imports, result.instance);
  return result;
};

/** The engine's WebAssembly heap in MB (it grows with the page cache and never shrinks). */
export function wasmHeapMB(): number {
  let bytes = 0;
  for (const memory of memories) bytes += memory.buffer.byteLength;
  return bytes / 1e6;
}
