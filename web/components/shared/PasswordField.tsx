"use client";
// A password input with an eye button (left out of the tab order) that shows and hides what is
// typed; the button is marked pressed while the characters are shown.
import { forwardRef, useState, type InputHTMLAttributes } from "react";

import { useI18n } from "@/lib/i18n";

export interface PasswordFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "type"> {
  /** The eye button's labels; the dictionary's "password.show" and "password.hide" by default. */
  showLabel?: string;
  hideLabel?: string;
}

export const PasswordField = forwardRef<HTMLInputElement, PasswordFieldProps>(function PasswordField(
  { showLabel, hideLabel, className, ...input },
  ref,
) {
  const { t } = useI18n();
  const [shown, setShown] = useState(false);
  const label = shown ? (hideLabel ?? t("password.hide")) : (showLabel ?? t("password.show"));
  return (
    <span className={className ? `orv-password ${className}` : "orv-password"}>
      <input ref={ref} {...input} type={shown ? "text" : "password"} spellCheck={false} className="orv-password__input" />
      <button
        type="button"
        className={shown ? "orv-password__eye orv-password__eye--shown" : "orv-password__eye"}
        tabIndex={-1}
        aria-label={label}
        title={label}
        aria-pressed={shown}
        onClick={() => setShown((s) => !s)}
      />
    </span>
  );
});
