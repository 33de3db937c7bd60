// Bundles a front-end module into one classic script that sets `window[name]` to its exports, for
// the benchmark drivers that run it in a page.
//   cd web && node ../bench/lib/bundle_page.mjs <entry> <name> <out.js>
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";

import { bundleForPage } from "./pages.mjs";

const [entry, name, out] = process.argv.slice(2);
const script = await bundleForPage(resolve(entry), name);
writeFileSync(out, `${script}\nwindow.${name} = ${name};\n`);
