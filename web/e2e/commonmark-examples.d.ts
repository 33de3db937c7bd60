// The CommonMark examples package ships no types.
declare module "commonmark-spec" {
  export const text: string;
  export const tests: ReadonlyArray<{ markdown: string; html: string; section: string; number: number }>;
}
