// The texts of one group of namespaces: every key with its English, Korean and Japanese text.
export type Texts = Readonly<Record<string, readonly [en: string, ko: string, ja: string]>>;

// Texts that the product's design fixes word for word (in one or more languages), by key; the
// dictionary must hold exactly these.
export type Quoted = Readonly<Record<string, { en?: string; ko?: string; ja?: string }>>;

export type TextGroup = { namespaces: readonly string[]; texts: Texts; quoted: Quoted };
