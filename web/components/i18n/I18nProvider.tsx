"use client";

import { type ReactNode, useEffect, useMemo } from "react";

import { invoke, isDesktop } from "@/lib/client";
import { I18nContext, translator, useLang, type I18n } from "@/lib/i18n";

/** Hands the current language and its texts down; tells the desktop shell each change. */
export function I18nProvider({ children }: { children: ReactNode }) {
  const { lang, setLang: set } = useLang();

  useEffect(() => {
    document.documentElement.lang = lang;
    if (isDesktop()) invoke("set_ui_lang", { lang }).catch(() => {});
  }, [lang]);

  const value = useMemo<I18n>(() => ({ lang, setLang: set, t: translator(lang) }), [lang, set]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}
