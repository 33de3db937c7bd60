// A dictionary text whose action names are marked <strong>…</strong>: drawn bold, every other
// character as text (nothing of it is read as markup).
import { Fragment } from "react";

export function Rich({ text }: { text: string }) {
  const parts = text.split(/<strong>(.*?)<\/strong>/g);
  return (
    <>
      {parts.map((part, i) => (i % 2 === 1 ? <strong key={i}>{part}</strong> : <Fragment key={i}>{part}</Fragment>))}
    </>
  );
}

/** "99+" above 99. */
export const countText = (n: number): string => (n > 99 ? "99+" : String(n));

/** A confirmation through the window's dialog (tests replace `window.confirm`). */
export const confirmed = (text: string): boolean => (typeof window === "undefined" ? false : window.confirm(text));
