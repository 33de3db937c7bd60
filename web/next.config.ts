import type { NextConfig } from "next";

import { copyPdfAssets } from "./scripts/pdf-assets.mjs";

// pdf.js's worker and data files are served from the export itself (public/pdfjs, generated).
copyPdfAssets();

const config: NextConfig = {
  output: "export",
  images: { unoptimized: true },
  reactStrictMode: true,
  poweredByHeader: false,
  devIndicators: false,
};

export default config;
