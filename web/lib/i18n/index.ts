export * from "./dictionary";
export { currentLang, setLang, subscribeLang } from "./language";
export { I18nContext, useI18n, useLang, type I18n } from "./context";
