import { render } from "solid-js/web";
import { App } from "./App";
import "./index.css";

render(() => <App />, document.getElementById("app")!);
