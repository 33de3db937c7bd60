"use client";

import { useI18n } from "@/lib/i18n";
import { TAB_COLORS, nextColor } from "@/lib/workspace/store/colors";

export interface TabColorPickerProps {
  /** The current colour name, if any. */
  value: string | null | undefined;
  /** Called with the new colour, or null for none (also when the current colour is chosen again). */
  onChange(color: string | null): void;
  /** The picker's label key; "tabcolor.background" by default. */
  labelKey?: string;
}

/** One swatch per colour and a no-colour button. */
export function TabColorPicker({ value, onChange, labelKey = "tabcolor.background" }: TabColorPickerProps) {
  const { t } = useI18n();
  return (
    <div className="orv-tabcolor" role="group" aria-label={t(labelKey)}>
      <div className="orv-tabcolor__label">{t(labelKey)}</div>
      <div className="orv-tabcolor__swatches">
        {TAB_COLORS.map((c) => (
          <button
            key={c}
            type="button"
            className={`orv-tabcolor__swatch orv-tabcolor__swatch--${c}${value === c ? " orv-tabcolor__swatch--on" : ""}`}
            aria-label={t(`tabcolor.name.${c}`)}
            aria-pressed={value === c}
            title={t(`tabcolor.name.${c}`)}
            onClick={() => onChange(nextColor(value, c))}
          />
        ))}
      </div>
      <button type="button" className="orv-tabcolor__none" onClick={() => onChange(null)}>
        {t("tabcolor.noColor")}
      </button>
    </div>
  );
}
