/** A new id: a UUID, or `prefix` followed by random base-36 characters where no UUID source exists. */
export function newId(prefix: string): string {
  const c = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (c && typeof c.randomUUID === "function") {
    try {
      return c.randomUUID();
    } catch {
      // fall through (no secure context)
    }
  }
  let s = "";
  while (s.length < 20) s += Math.random().toString(36).slice(2);
  return `${prefix}${s.slice(0, 20)}`;
}
