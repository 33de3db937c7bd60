// Bundles a front-end module into one script for a test to put into a real page (headless
// Chromium or the desktop's web view), where it runs against that page's own storage and channel.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { build } from "vite";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");

/**
 * The module at `entry` (relative to web/) as a classic script that sets `window[name]` to its
 * exports; with `styles`, the script also puts the style sheets the module imports into the page;
 * with `minify`, the script is minified as the export's code is.
 */
export async function bundle(
  entry: string,
  name: string,
  options: { styles?: boolean; minify?: boolean } = {},
): Promise<string> {
  const { script, css } = await bundleWithStyles(entry, name, options);
  if (!options.styles) return script;
  return `document.head.append(Object.assign(document.createElement("style"), { textContent: ${JSON.stringify(css)} }));\n${script}`;
}

/** The same script, with the style sheets that the module's components import. */
export async function bundleWithStyles(
  entry: string,
  name: string,
  options: { minify?: boolean } = {},
): Promise<{ script: string; css: string }> {
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: web,
    resolve: { alias: { "@": web } },
    // the build's values, as the export has them when none is set
    define: {
      "process.env.NODE_ENV": JSON.stringify("production"),
      "process.env.NEXT_PUBLIC_SERVICE_ADDRESSES": "undefined",
      "process.env.NEXT_PUBLIC_SHARE_SERVER_URL": "undefined",
    },
    // production JSX too, whatever the calling process's NODE_ENV (Vitest sets "test"): the
    // production React the bundle holds has no development JSX runtime
    oxc: { jsx: { development: false } },
    build: {
      write: false,
      minify: options.minify ?? false,
      lib: { entry: resolve(web, entry), formats: ["iife"], name, fileName: () => "bundle.js" },
    },
  });
  const result = Array.isArray(out) ? out[0] : out;
  if (!("output" in result)) throw new Error("no bundle output");
  const chunk = result.output.find((o) => o.type === "chunk");
  if (!chunk || chunk.type !== "chunk") throw new Error("no bundle chunk");
  const css = result.output
    .filter((o) => o.type === "asset" && o.fileName.endsWith(".css"))
    .map((o) => (o.type === "asset" ? String(o.source) : ""))
    .join("\n");
  return { script: chunk.code, css };
}
