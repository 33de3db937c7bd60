// Bundles a front-end module into one script for a test to put into a real page (headless
// Chromium or the desktop's web view), where it runs against that page's own storage and channel.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { build } from "vite";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");

/** The module at `entry` (relative to web/) as a classic script that sets `window[name]` to its exports. */
export async function bundle(entry: string, name: string): Promise<string> {
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: web,
    resolve: { alias: { "@": web } },
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    // production JSX too, whatever the calling process's NODE_ENV (Vitest sets "test"): the
    // production React the bundle holds has no development JSX runtime
    oxc: { jsx: { development: false } },
    build: {
      write: false,
      minify: false,
      lib: { entry: resolve(web, entry), formats: ["iife"], name, fileName: () => "bundle.js" },
    },
  });
  const result = Array.isArray(out) ? out[0] : out;
  if (!("output" in result)) throw new Error("no bundle output");
  const chunk = result.output.find((o) => o.type === "chunk");
  if (!chunk || chunk.type !== "chunk") throw new Error("no bundle chunk");
  return chunk.code;
}
