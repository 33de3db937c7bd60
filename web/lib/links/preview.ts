// The link preview record and the rules that decide between the answers of its sources: when an
// answer is complete, and how answers merge into one record.

/** A web page's preview, as a link card shows it. */
export interface LinkPreview {
  url: string;
  title: string;
  description?: string;
  image?: string;
  favicon?: string;
  siteName?: string;
}

/** One source's answer: any of the fields. */
export type PreviewAnswer = Partial<Omit<LinkPreview, "url">>;

const FIELDS = ["title", "description", "image", "favicon", "siteName"] as const;

/** The address's host without a leading "www" label; the trimmed text itself when it is no address. */
export function hostLabel(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./i, "");
  } catch {
    return url.trim();
  }
}

const filled = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";

/** The text fields of an answer from outside, blank and non-text ones left out. */
export function answerOf(value: unknown): PreviewAnswer {
  const out: PreviewAnswer = {};
  if (typeof value !== "object" || value === null) return out;
  const record = value as Record<string, unknown>;
  for (const f of FIELDS) if (filled(record[f])) out[f] = (record[f] as string).trim();
  return out;
}

/** Complete: an image, a description, and a title other than the host name. */
export function isComplete(answer: PreviewAnswer, host: string): boolean {
  return filled(answer.image) && filled(answer.description) && filled(answer.title) && answer.title !== host;
}

/** Worth keeping: an image, a description, or a title other than the host name. */
export function isWorthStoring(preview: LinkPreview, host: string): boolean {
  return filled(preview.image) || filled(preview.description) || (filled(preview.title) && preview.title !== host);
}

/**
 * One record from the answers in source order: for each field the first non-blank value that
 * differs from the host name, else the first non-blank value; title and site name default to
 * the host name.
 */
export function mergeAnswers(url: string, host: string, answers: PreviewAnswer[]): LinkPreview {
  const out: LinkPreview = { url, title: host };
  for (const f of FIELDS) {
    const values = answers.map((a) => a[f]).filter(filled);
    const value = values.find((v) => v !== host) ?? values[0];
    if (value != null) out[f] = value;
  }
  out.siteName ??= host;
  return out;
}
