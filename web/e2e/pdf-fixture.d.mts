export interface PdfPicture {
  width: number;
  height: number;
  /** Raw samples, 3 bytes a pixel. */
  rgb: Uint8Array;
}
export interface PdfPage {
  lines: string[];
  /** Index into the pictures, drawn below the text. */
  image?: number;
}
export function buildPdf(spec: { pages: PdfPage[]; images?: PdfPicture[]; size?: [number, number] }): Buffer;
export function noisyPicture(width: number, height: number, seed?: number): PdfPicture;
