// The runner's own texts: dictionary keys, each read in the interface's language when the text is
// made (a refusal, an error event, a run's error text, the answer to a permission question).
import { currentLang, translate, type Values } from "@/lib/i18n";

export const CLI_DESKTOP_ONLY = "ai.cli.desktopOnly";
export const NOT_CLI_PROVIDER = "ai.cli.notCliProvider";
export const EXIT_CODE = "ai.cli.exitCode";
export const RUN_FAILED = "ai.cli.runFailed";
export const PERMISSION_DENIED = "ai.cli.denied";
export const PERMISSION_UNANSWERED = "ai.cli.unanswered";

/** The text of one of the keys above in the interface's language. */
export const cliText = (key: string, values?: Values): string => translate(currentLang(), key, values);

export const notCliProvider = (provider: string): string => cliText(NOT_CLI_PROVIDER, { provider });
export const exitCodeText = (code: number): string => cliText(EXIT_CODE, { code });
