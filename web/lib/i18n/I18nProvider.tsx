"use client";

import { createContext, type ReactNode, useContext, useEffect, useMemo, useSyncExternalStore } from "react";

import { invoke, isDesktop } from "@/lib/client/shell";

import { type Lang, type TFunction, translator } from "./dictionary";
import { currentLang, setLang, subscribeLang } from "./language";

export interface I18n {
  lang: Lang;
  setLang: (value: Lang) => void;
  t: TFunction;
}

const english = translator("en");
const fallback: I18n = { lang: "en", setLang: () => {}, t: english };
const I18nContext = createContext<I18n>(fallback);

/** The current UI language with its setter; re-renders on change ("en" when pre-rendered). */
export function useLang(): { lang: Lang; setLang: (value: Lang) => void } {
  const lang = useSyncExternalStore(subscribeLang, currentLang, () => "en" as Lang);
  return { lang, setLang };
}

export function I18nProvider({ children }: { children: ReactNode }) {
  const { lang, setLang: set } = useLang();

  useEffect(() => {
    document.documentElement.lang = lang;
    if (isDesktop()) invoke("set_ui_lang", { lang }).catch(() => {});
  }, [lang]);

  const value = useMemo<I18n>(() => ({ lang, setLang: set, t: translator(lang) }), [lang, set]);
  return <I18nContext.Provider value={value}>{children}</I18nContext.Provider>;
}

/** {lang, setLang, t} of the nearest provider; English outside any provider. */
export function useI18n(): I18n {
  return useContext(I18nContext);
}
