import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

// Joins conditional class names; the last of two conflicting utilities wins.
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
