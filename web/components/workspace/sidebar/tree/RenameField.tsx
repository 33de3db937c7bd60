import { useEffect, useRef } from "react";

/**
 * The name of a row edited in place: focused with the text selected; Enter or leaving the field
 * commits, Escape cancels, and only the first of these counts.
 */
export function RenameField({ value, onCommit, onCancel }: { value: string; onCommit(v: string): void; onCancel(): void }) {
  const input = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  return (
    <input
      ref={input}
      className="orv-page__rename"
      defaultValue={value}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") {
          done.current = true;
          onCommit(e.currentTarget.value);
        } else if (e.key === "Escape") {
          done.current = true;
          onCancel();
        }
      }}
      onBlur={(e) => {
        if (!done.current) {
          done.current = true;
          onCommit(e.currentTarget.value);
        }
      }}
    />
  );
}
