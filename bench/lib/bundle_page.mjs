// Bundles a front-end module into one classic script that sets `window[name]` to its exports, for
// the benchmark drivers that run it in a page.
//   cd web && node ../bench/lib/bundle_page.mjs <entry> <name> <out.js>
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";

import { requireWeb, web } from "./pages.mjs";

const [entry, name, out] = process.argv.slice(2);
const { build } = requireWeb("vite");
const built = await build({
  configFile: false,
  logLevel: "silent",
  root: web,
  resolve: { alias: { "@": web } },
  define: {
    "process.env.NODE_ENV": JSON.stringify("production"),
    "process.env.NEXT_PUBLIC_SERVICE_ADDRESSES": "undefined",
    "process.env.NEXT_PUBLIC_SHARE_SERVER_URL": "undefined",
  },
  oxc: { jsx: { development: false } },
  build: {
    write: false,
    minify: false,
    lib: {
      entry: resolve(entry),
      formats: ["iife"],
      name,
      fileName: () => "bundle.js",
    },
  },
});
const script = (Array.isArray(built) ? built[0] : built).output.find(
  (o) => o.type === "chunk",
).code;
writeFileSync(out, `${script}\nwindow.${name} = ${name};\n`);
