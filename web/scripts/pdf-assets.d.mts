/** Copies pdf.js's run-time files into public/pdfjs; answers how many files were written. */
export function copyPdfAssets(): number;
/** pdf.js's worker module with a ranged file's buffer taken from lazily mapped memory. */
export function patchWorker(source: string): string;
