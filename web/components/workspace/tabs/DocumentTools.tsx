"use client";
// The document tools of the focused document, shown in the right panel.
export function DocumentTools() {
  return null;
}
