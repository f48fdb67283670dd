// Hands a web address to the system's default handler, within the granted URL scope.
import { invoke } from "./core";

export async function openUrl(url: string): Promise<void> {
  await invoke("opener.open_url", { url });
}
