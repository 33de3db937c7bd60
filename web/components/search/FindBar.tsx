"use client";

import { useEffect, useRef, useState } from "react";

import { IconButton } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { findCountText, FindSession, type FindState } from "@/lib/search";

export interface FindBarProps {
  /** The element to search in, or nothing. */
  getContainer(): Element | null;
  onClose(): void;
}

/** The find bar's input while it is shown, for Ctrl+F to focus again. */
let shownInput: HTMLInputElement | null = null;

/** Focuses and selects the open find bar's input; false when no bar is open. */
export function focusFindInput(): boolean {
  if (!shownInput) return false;
  shownInput.focus();
  shownInput.select();
  return true;
}

/** Finds a text in the page element that `getContainer` answers, highlighting every match. */
export function FindBar({ getContainer, onClose }: FindBarProps) {
  const { t } = useI18n();
  const input = useRef<HTMLInputElement>(null);
  const session = useRef<FindSession | null>(null);
  const [query, setQuery] = useState("");
  const [state, setState] = useState<FindState>({ query: "", index: 0, count: 0 });
  const getter = useRef(getContainer);
  getter.current = getContainer;

  useEffect(() => {
    const root = getter.current();
    const s = root ? new FindSession(root, setState) : null;
    session.current = s;
    shownInput = input.current;
    input.current?.focus();
    return () => {
      s?.dispose();
      session.current = null;
      if (shownInput === input.current) shownInput = null;
    };
  }, []);

  const change = (text: string) => {
    setQuery(text);
    if (session.current) session.current.setQuery(text);
    else setState({ query: text, index: 0, count: 0 });
  };
  const none = state.count === 0;

  return (
    <search className="orv-findbar" aria-label={t("find.region")}>
      <input
        ref={input}
        className="orv-findbar__input"
        type="text"
        value={query}
        placeholder={t("find.placeholder")}
        onChange={(e) => change(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            if (e.shiftKey) session.current?.previous();
            else session.current?.next();
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            onClose();
          }
        }}
      />
      <span className="orv-findbar__count" aria-live="polite">
        {findCountText(state)}
      </span>
      <IconButton
        className="orv-findbar__btn orv-findbar__prev"
        label={t("find.prev")}
        title={t("find.prevTitle")}
        disabled={none}
        onClick={() => session.current?.previous()}
      >
        {"\u2191"}
      </IconButton>
      <IconButton
        className="orv-findbar__btn orv-findbar__next"
        label={t("find.next")}
        title={t("find.nextTitle")}
        disabled={none}
        onClick={() => session.current?.next()}
      >
        {"\u2193"}
      </IconButton>
      <IconButton className="orv-findbar__btn orv-findbar__close" label={t("find.close")} title={t("find.closeTitle")} onClick={onClose}>
        {"\u00D7"}
      </IconButton>
    </search>
  );
}
