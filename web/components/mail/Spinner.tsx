export function Spinner() {
  return <span className="orv-mail__spinner" aria-hidden="true" />;
}
