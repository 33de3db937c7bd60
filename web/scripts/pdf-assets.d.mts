/** Copies pdf.js's run-time files into public/pdfjs; answers how many files were written. */
export function copyPdfAssets(): number;
