"use client";
// The title of a text file, which renames it on leaving the field: a blank title puts the old one
// back, an unchanged one does nothing, a refused rename puts the old one back. Enter leaves the
// field; Escape takes back what was typed and leaves.
import { useEffect, useRef, useState } from "react";

import { useI18n } from "@/lib/i18n";

export interface FileTitleProps {
  title: string;
  onRename?: (title: string) => Promise<boolean> | boolean;
}

export function FileTitle({ title, onRename }: FileTitleProps) {
  const { t } = useI18n();
  const [value, setValue] = useState(title);
  const current = useRef(title);
  useEffect(() => {
    current.current = title;
    setValue(title);
  }, [title]);
  const set = (next: string) => {
    current.current = next;
    setValue(next);
  };

  const commit = async () => {
    const next = current.current.trim();
    if (next === "") return set(title);
    if (next === title) return;
    let renamed = false;
    try {
      renamed = onRename ? await onRename(next) : false;
    } catch {
      renamed = false;
    }
    if (!renamed) set(title);
  };

  return (
    <input
      className="orv-fv__title"
      value={value}
      placeholder={t("file.title.placeholder")}
      aria-label={t("file.title.aria")}
      onChange={(e) => set(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          e.currentTarget.blur();
        } else if (e.key === "Escape") {
          e.preventDefault();
          set(title);
          e.currentTarget.blur();
        }
      }}
      onBlur={() => void commit()}
    />
  );
}
