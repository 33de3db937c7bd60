"use client";
// The note's title above its body: Enter goes on into the body, Escape takes back what was typed,
// leaving the field commits it.
import { useI18n } from "@/lib/i18n";

import type { TitleState } from "./hooks/useTitle";

export function TitleField({ state, onEnter }: { state: TitleState; onEnter: () => void }) {
  const { t } = useI18n();
  return (
    <input
      className="orv-editor__title"
      value={state.title}
      placeholder={t("editor.title.placeholder")}
      aria-label={t("editor.title.aria")}
      onChange={(e) => state.edit(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          onEnter();
        } else if (e.key === "Escape") {
          e.preventDefault();
          state.revert();
          e.currentTarget.blur();
        }
      }}
      onBlur={() => void state.commit()}
    />
  );
}
