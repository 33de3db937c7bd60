// Small pieces the settings tabs share: a section with a title and hint, a labelled switch, a
// masked field with a show/hide button.
import { type ReactNode, useState } from "react";
import { EyeIcon, EyeOffIcon } from "@/components/shared";

export function Section({ title, hint, children }: { title?: string; hint?: ReactNode; children?: ReactNode }) {
  return (
    <section className="orv-settings__group">
      {title && <h3 className="orv-settings__group-title">{title}</h3>}
      {hint != null && <p className="orv-settings__hint">{hint}</p>}
      {children}
    </section>
  );
}

/**
 * A hint whose dictionary text holds simple markup (<strong>, <code>); `inline` gives a bare span
 * for a place that is already a hint (a section's hint, a field's note).
 */
export function HtmlHint({ html, inline }: { html: string; inline?: boolean }) {
  if (inline) return <span dangerouslySetInnerHTML={{ __html: html }} />;
  return <p className="orv-settings__hint" dangerouslySetInnerHTML={{ __html: html }} />;
}

export function Switch({
  label,
  checked,
  onChange,
  disabled,
  title,
}: {
  label: string;
  checked: boolean;
  onChange(v: boolean): void;
  disabled?: boolean;
  title?: string;
}) {
  return (
    <label className={disabled ? "orv-settings__switch orv-settings__switch--disabled" : "orv-settings__switch"} title={title}>
      <input type="checkbox" role="switch" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

export function MaskedField({
  label,
  value,
  onChange,
  onCommit,
  onEnter,
  placeholder,
  disabled,
  showLabel,
  hideLabel,
}: {
  label: string;
  value: string;
  onChange(v: string): void;
  onCommit?(v: string): void;
  /** Enter only (not leaving the field): for a value that is saved by an explicit act. */
  onEnter?(v: string): void;
  placeholder?: string;
  disabled?: boolean;
  showLabel: string;
  hideLabel: string;
}) {
  const [shown, setShown] = useState(false);
  return (
    <div className="orv-settings__field">
      <span className="orv-settings__label">{label}</span>
      <span className="orv-settings__masked">
        <input
          aria-label={label}
          type={shown ? "text" : "password"}
          autoComplete="off"
          spellCheck={false}
          value={value}
          placeholder={placeholder}
          disabled={disabled}
          onChange={(e) => onChange(e.target.value)}
          onBlur={(e) => onCommit?.(e.target.value)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            onCommit?.(e.currentTarget.value);
            onEnter?.(e.currentTarget.value);
          }}
        />
        <button
          type="button"
          className="orv-settings__btn"
          onClick={() => setShown((s) => !s)}
          disabled={disabled}
          aria-label={shown ? hideLabel : showLabel}
          title={shown ? hideLabel : showLabel}
        >
          {shown ? <EyeOffIcon /> : <EyeIcon />}
        </button>
      </span>
    </div>
  );
}
