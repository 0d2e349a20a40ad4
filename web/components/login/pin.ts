// PIN fields hold digits only, at most four.
export function pinInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, 4);
}
