import { LoginView } from "@/components/login/login-view";

export default function LoginPage() {
  return <LoginView />;
}
